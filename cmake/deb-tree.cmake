# SPDX-License-Identifier: MIT
# Run by CPack on the tree it has installed, before it packs it: the tree
# made as Debian's policy has a package's. The programs lose the sections
# Debian's own packages do not keep; the copyright file in Debian's
# machine-readable form (the licence's text as its License paragraph)
# replaces LICENSE; the manual pages and the changelog are compressed
# without a name or a time in them; the zsh completion goes where Debian's
# zsh looks for a package's; lintian is told that the examples are
# Shift-JIS on purpose.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/eck)
set(src ${CPACK_DEB_TREE_SOURCE_DIR})

# The programs are stripped by CPack; the compiler's notes go too, as
# Debian's own packages lose them.
file(GLOB programs ${root}/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note ${program} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy ${program}: ${failed}")
  endif()
endforeach()

file(REMOVE ${doc}/LICENSE)
file(STRINGS ${src}/LICENSE lines)
set(license "")
foreach(line IN LISTS lines)
  if(line MATCHES "^MIT License$|^Copyright ")
    continue()
  endif()
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND license " ${line}\n")
endforeach()
# The licence's own first paragraph is its name and copyright line, which
# the copyright file gives in fields of their own.
string(REGEX REPLACE "^ \\.\n( \\.\n)*" "" license "${license}")
file(WRITE ${doc}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: eck\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 the eck authors\n"
  "License: Expat\n"
  "${license}")

function(gzip_file from to)
  execute_process(COMMAND gzip -9 -n -c ${from} OUTPUT_FILE ${to} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${from}: ${failed}")
  endif()
endfunction()
gzip_file(${src}/packaging/changelog ${doc}/changelog.gz)
file(GLOB pages ${root}/share/man/man1/*.1)
foreach(page IN LISTS pages)
  gzip_file(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()

# The examples are drills, Shift-JIS as every data file is.
file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
file(COPY_FILE ${src}/packaging/lintian-overrides ${root}/share/lintian/overrides/eck)

if(EXISTS ${root}/share/zsh/site-functions)
  file(RENAME ${root}/share/zsh/site-functions ${root}/share/zsh/vendor-completions)
endif()
