# SPDX-License-Identifier: MIT
# Each Windows program carries its application manifest
# (cmake/windows-app.manifest.in) as its resource 1 of type 24, the one
# Windows reads as it starts the program; windres compiles it in.
enable_language(RC)

function(eck_windows_manifest target)
  set(ECK_MANIFEST_PROGRAM ${target})
  set(ECK_MANIFEST_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(dir ${CMAKE_BINARY_DIR}/manifests)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows-app.manifest.in ${dir}/${target}.manifest @ONLY)
  file(WRITE ${dir}/${target}.rc.new "1 24 \"${dir}/${target}.manifest\"\n")
  # Written only when it changed, so that a new configure rebuilds nothing.
  file(COPY_FILE ${dir}/${target}.rc.new ${dir}/${target}.rc ONLY_IF_DIFFERENT)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS ${dir}/${target}.manifest)
endfunction()
