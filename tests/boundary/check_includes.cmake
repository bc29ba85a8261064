# Fails when a file in one of the program folders includes anything of platform/ beyond
# the program's interface to the machine and the plain value types that interface names.
#   cmake -DROOT=<source dir> -DFOLDERS="app;setup;..." -P check_includes.cmake
cmake_minimum_required(VERSION 3.20)
set(allowed machine/machine_interface.h machine/types.h machine/memory.h machine/routines.h machine/cpu.h)

set(checked 0)
set(offences "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^<\"]*[<\"]platform/([^\">]*)[\">].*$" "\\1" header "${line}")
      if(NOT header IN_LIST allowed)
        file(RELATIVE_PATH name "${ROOT}" "${file}")
        string(APPEND offences "\n  ${name}: platform/${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no program files found under ${ROOT} in: ${FOLDERS}")
endif()
if(offences)
  message(FATAL_ERROR "program code reaches into platform/ past its interface "
                      "(platform/machine/machine_interface.h):${offences}")
endif()
message(STATUS "${checked} program files include only the machine interface of platform/")
