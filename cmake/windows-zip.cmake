# SPDX-License-Identifier: MIT
# The zip of the Windows programs: eck.exe, eck-lint.exe and eck-edit.exe, the read-me
# (Japanese and English), the licence, the examples with their eck.sys and, in a build
# that makes it (-DECK_WEB=ON), eck.html, in one folder; the read-me names the page only
# in a zip that holds it:
#   cmake --build BUILD --target windows_zip
# The zip is the same bytes whenever it is made of the same programs (its
# entries in order, dated SOURCE_DATE_EPOCH, which ./dev sets to the
# commit's time), and the programs are linked without a time in them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ECK_ZIP_NAME eck-${PROJECT_VERSION}-windows-x86_64)
set(ECK_ZIP_DIR ${CMAKE_BINARY_DIR}/${ECK_ZIP_NAME})
file(GLOB ECK_ZIP_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.eds ${CMAKE_SOURCE_DIR}/examples/eck.sys)
# The tests run eck.exe from the unzipped zip, so a build with the tests
# makes it every time.
if(ECK_TESTS)
  set(ECK_ZIP_ALL ALL)
endif()
set(ECK_ZIP_WEB)
set(ECK_ZIP_WEB_DEPENDS)
if(ECK_WEB)
  set(ECK_ZIP_WEB COMMAND ${CMAKE_COMMAND} -E copy ${ECK_WEB_HTML} ${ECK_ZIP_DIR}/)
  set(ECK_ZIP_WEB_DEPENDS eck_web)
endif()
add_custom_target(windows_zip ${ECK_ZIP_ALL}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ECK_ZIP_DIR} ${ECK_ZIP_DIR}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ECK_ZIP_DIR}/examples
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:eck> $<TARGET_FILE:eck-lint> $<TARGET_FILE:eck-edit> ${ECK_ZIP_DIR}/
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/cmake/windows-readme.txt -DOUT=${ECK_ZIP_DIR}/README.txt
    -DWEB=${ECK_WEB} -P ${CMAKE_SOURCE_DIR}/cmake/windows-readme.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${ECK_ZIP_DIR}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${ECK_ZIP_EXAMPLES} ${ECK_ZIP_DIR}/examples/
  ${ECK_ZIP_WEB}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/make-zip.py ${ECK_ZIP_NAME} ${ECK_ZIP_NAME}.zip
  BYPRODUCTS ${ECK_ZIP_DIR}.zip
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS eck eck-lint eck-edit ${ECK_ZIP_WEB_DEPENDS}
  COMMENT "Making ${ECK_ZIP_NAME}.zip"
  VERBATIM)
