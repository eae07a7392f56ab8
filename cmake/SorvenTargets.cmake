# Shared compile settings and helpers for every target of the project.

add_library(sorven_warnings INTERFACE)
target_compile_options(sorven_warnings INTERFACE -Wall -Wextra)
# GCC 12 misreads libstdc++'s own inlined string and vector code at -O2 (GCC bugs 105329,
# 105651, 106199): the warnings point into the standard headers, not at a fault of ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(sorven_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
# Off for everyday builds; the test command (and so CI) switches it on.
option(SORVEN_WERROR "Treat compiler warnings as errors" OFF)
if(SORVEN_WERROR)
  target_compile_options(sorven_warnings INTERFACE -Werror)
endif()

# sorven_library(NAME SOURCES... [DEPENDS libs...]) : a static library of one subsystem.
function(sorven_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE sorven_warnings)
endfunction()

# sorven_test(NAME SOURCES... [DEPENDS libs...]) : a GoogleTest executable registered with CTest.
function(sorven_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest_main GTest::gmock sorven_warnings)
  target_compile_definitions(${name} PRIVATE
    SORVEN_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
    SORVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SORVEN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt: a folder joins the
# build by existing, so parallel work never edits a shared list.
function(sorven_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS entries)
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
