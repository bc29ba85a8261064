# One static library per folder, built from every .cpp file in it, so adding a source file
# needs no edit here. EXCLUDE: file names left out (what a build has no library for).
function(tidemark_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Every test runs through tidemark_bounded_run (tests/support/bounded_run.cpp), which ends
# it and every process it started after this many seconds (TIDEMARK_TEST_SECONDS in the
# environment of ctest sets another, up to this); ctest's own timeout, a little longer,
# only backs it up (it would end the test process alone). The heaviest show runs (the
# recordings through ffmpeg) take up to about 100 s under the address sanitizer on a
# two-core machine running eight tests at once, so the bound leaves them room.
set(TIDEMARK_TEST_SECONDS 240)
math(EXPR TIDEMARK_TEST_BACKSTOP "${TIDEMARK_TEST_SECONDS} + 60")

# One GoogleTest executable per test folder, every .cpp file in it. ENVIRONMENT: variables
# its tests run with.
function(tidemark_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TIDEMARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TIDEMARK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(${name} tidemark_bounded_run)
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR $<TARGET_FILE:tidemark_bounded_run>)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${TIDEMARK_TEST_BACKSTOP}
                       ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# add_test for a command that is not a GoogleTest folder, bounded the same way; SECONDS
# replaces the usual limit.
function(tidemark_bounded_test name)
  cmake_parse_arguments(ARG "" "SECONDS" "COMMAND;LABELS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS ${TIDEMARK_TEST_SECONDS})
  endif()
  math(EXPR backstop "${ARG_SECONDS} + 60")
  add_test(NAME ${name} COMMAND $<TARGET_FILE:tidemark_bounded_run> ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${backstop}
                       ENVIRONMENT "TIDEMARK_TEST_SECONDS=${ARG_SECONDS}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# Embeds a binary file as a constexpr byte array: header NAME.h in the binary dir, symbol
# `tidemark::data::SYMBOL` of type std::span<const uint8_t>.
function(tidemark_embed target file symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# Writes FILE: one line per target the build defines, its folder relative to the source
# root and the targets it links (tab-separated, links separated by ';'), for the floor
# check of the libraries (tests/boundary). Called once every folder is added.
function(tidemark_write_link_graph file)
  set(lines "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND links ${interface})
      endif()
      list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
      list(REMOVE_DUPLICATES links)
      string(APPEND lines "${target}\t${folder}\t${links}\n")
    endforeach()
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()
