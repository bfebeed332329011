# SPDX-License-Identifier: MIT
# The system's fixed texts stand in the source as readable Japanese (UTF-8),
# and the programs hold them as code page 932 bytes. Every build compiles
# the same text for them, whatever its compiler (gcc, mingw, clang for the
# fuzz targets, Emscripten for the page): a copy of each source and header
# that holds such texts, made once by the build with cp932_literals.py, in
# which every plain literal spells its code page 932 bytes as octal escapes.
# The copies keep the lines of their originals and name them (#line), so
# that messages, assertions and debuggers point at the originals.
#
# eck_cp932_convert(VAR...) defines the copies of the sources each named
# list holds and sets VAR_CP932 to them; eck_cp932_texts() then makes the
# target that writes them all; eck_shift_jis(target) has a target that
# compiles copies find the copied headers first and wait for the copies.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ECK_ICONV iconv REQUIRED)
set(ECK_CP932_DIR ${CMAKE_BINARY_DIR}/cp932-texts)
set(ECK_CP932_SCRIPT ${ECK_ROOT}/cmake/cp932_literals.py)

# The copy of src (an absolute path under ECK_ROOT), at the same path under
# ECK_CP932_DIR.
function(eck_cp932_path src out)
  file(RELATIVE_PATH rel ${ECK_ROOT} ${src})
  set(${out} ${ECK_CP932_DIR}/${rel} PARENT_SCOPE)
endfunction()

function(eck_cp932_convert)
  foreach(var ${ARGN})
    set(copies)
    foreach(src ${${var}})
      eck_cp932_path(${src} dst)
      get_property(made GLOBAL PROPERTY ECK_CP932_COPIES)
      if(NOT dst IN_LIST made)
        get_filename_component(dst_dir ${dst} DIRECTORY)
        file(RELATIVE_PATH rel ${ECK_ROOT} ${src})
        add_custom_command(OUTPUT ${dst}
          COMMAND ${CMAKE_COMMAND} -E make_directory ${dst_dir}
          COMMAND ${Python3_EXECUTABLE} ${ECK_CP932_SCRIPT} ${src} ${dst}
          DEPENDS ${src} ${ECK_CP932_SCRIPT}
          COMMENT "Code page 932 literals: ${rel}"
          VERBATIM)
        set_property(GLOBAL APPEND PROPERTY ECK_CP932_COPIES ${dst})
      endif()
      list(APPEND copies ${dst})
    endforeach()
    set(${var}_CP932 ${copies} PARENT_SCOPE)
  endforeach()
endfunction()

function(eck_cp932_texts)
  get_property(made GLOBAL PROPERTY ECK_CP932_COPIES)
  add_custom_target(eck_cp932_texts DEPENDS ${made})
  # A copy left from a source no longer listed goes: a header there would
  # be found before its original.
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${ECK_CP932_DIR}/*)
  foreach(f ${present})
    if(NOT f IN_LIST made)
      file(REMOVE ${f})
    endif()
  endforeach()
endfunction()

function(eck_shift_jis target)
  target_include_directories(${target} BEFORE PRIVATE ${ECK_CP932_DIR})
  add_dependencies(${target} eck_cp932_texts)
endfunction()
