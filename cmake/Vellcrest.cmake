# Shared build settings and helpers.

add_compile_options(-Wall -Wextra)
if(VELLCREST_WERROR)
  add_compile_options(-Werror)
endif()
if(VELLCREST_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds the listed subdirectories. A listed folder without a CMakeLists.txt stops the configuration: a
# subsystem lost in a merge or a checkout must not drop out of the build unnoticed.
# VELLCREST_ONLY (a list of folder names) restricts the build to those folders, at every level.
set(VELLCREST_ONLY "" CACHE STRING "Build only these subsystem folders (empty = all)")
function(vellcrest_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(VELLCREST_ONLY AND NOT dir IN_LIST VELLCREST_ONLY)
      continue()
    endif()
    vellcrest_parts(${dir})
  endforeach()
endfunction()

# Adds folders that are parts of one subsystem, built whenever the subsystem is (VELLCREST_ONLY selects
# subsystems, not their parts). A missing part stops the configuration like a missing subsystem.
function(vellcrest_parts)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "Subsystem folder ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# vellcrest_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# One GoogleTest executable, registered with ctest under <name>.
function(vellcrest_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

if(VELLCREST_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
