# SPDX-License-Identifier: MIT
# The Debian package, made by CPack from what cmake --install installs:
#   cpack --config BUILD/CPackConfig.cmake   (./dev package does it)
# gives eck_VERSION_ARCH.deb. Its tree is made the Debian way before it is
# packed (cmake/deb-tree.cmake): the copyright file in Debian's
# machine-readable form in place of LICENSE, manual pages and changelog
# compressed, the zsh completion where Debian's zsh looks.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eck)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the eck authors")
set(CPACK_PACKAGE_CONTACT "The eck authors <eck@example.org>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checker for exercise data files of drills")
# The extended description, one line for each of its lines; a line of one
# full stop parts its paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "eck checks exercise data files (*.eds), the Shift-JIS drill files that
teachers write: a short header and one five-line record per problem. It
judges every line by a fixed rule set and shows each finding on a framed
80x25 colour screen beside its line number, writes an error log and can
start the editor on the data file and the log, checking the file again
when the editor returns.
.
eck-lint runs the same check without a screen, for many files and for CI:
text, JSON, gcc-style, GitHub workflow commands and SARIF reports.
eck-edit opens a data file and its log in the user's editor in the
terminal's character set and writes the changes back in Shift-JIS.")
set(CPACK_DEB_TREE_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-tree.cmake)
include(CPack)
