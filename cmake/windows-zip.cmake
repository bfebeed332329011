# The zip of the Windows programs: eck.exe and eck-lint.exe, the read-me (Japanese and
# English) and the examples with their eck.sys, in one folder:
#   cmake --build BUILD --target windows_zip
set(ECK_ZIP_NAME eck-${PROJECT_VERSION}-windows-x86_64)
set(ECK_ZIP_DIR ${CMAKE_BINARY_DIR}/${ECK_ZIP_NAME})
file(GLOB ECK_ZIP_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.eds ${CMAKE_SOURCE_DIR}/examples/eck.sys)
# The tests run eck.exe from the unzipped zip, so a build with the tests
# makes it every time.
if(ECK_TESTS)
  set(ECK_ZIP_ALL ALL)
endif()
add_custom_target(windows_zip ${ECK_ZIP_ALL}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ECK_ZIP_DIR} ${ECK_ZIP_DIR}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ECK_ZIP_DIR}/examples
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:eck> $<TARGET_FILE:eck-lint> ${ECK_ZIP_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/cmake/windows-readme.txt ${ECK_ZIP_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${ECK_ZIP_EXAMPLES} ${ECK_ZIP_DIR}/examples/
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ECK_ZIP_NAME}.zip --format=zip ${ECK_ZIP_NAME}
  BYPRODUCTS ${ECK_ZIP_DIR}.zip
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS eck eck-lint
  COMMENT "Making ${ECK_ZIP_NAME}.zip"
  VERBATIM)
