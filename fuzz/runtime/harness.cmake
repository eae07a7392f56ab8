# The runtime fuzz harness, shared by the libFuzzer target and its deterministic test.
include_guard(GLOBAL)
add_library(sorven_runtime_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/runtime_harness.cpp)
target_include_directories(sorven_runtime_harness PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sorven_runtime_harness PUBLIC sorven_shell PRIVATE sorven_warnings)
