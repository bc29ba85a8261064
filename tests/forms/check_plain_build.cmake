# Compiles (syntax only, warnings as errors) every source file of the folders that hold
# vector forms for a target without them, the browser's, so a vector form outside the
# x86-64 guard fails here rather than in another build.
#   cmake -DROOT=<source dir> -DCOMPILER=<em++> -DFOLDERS="forms;raster;..."
#         [-DEXCLUDE="folder/file.cpp;..."] -P check_plain_build.cmake
cmake_minimum_required(VERSION 3.20)
set(failed "")
set(checked 0)
foreach(folder IN LISTS FOLDERS)
  file(GLOB files "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH name "${ROOT}" "${file}")
    if(name IN_LIST EXCLUDE)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    execute_process(
      COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -fno-strict-aliasing
              -I${ROOT} ${file}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
      string(APPEND failed "\n${name}:\n${out}")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source files under ${ROOT} in: ${FOLDERS}")
endif()
if(failed)
  message(FATAL_ERROR "files that do not build without the vector forms:${failed}")
endif()
message(STATUS "${checked} files build without the vector forms")
