# Opening a season's project into the tree and closing it; the project is filled as the tests fill one.
add_executable(bench_project_tree ${CMAKE_CURRENT_SOURCE_DIR}/bench_project_tree.cpp)
target_link_libraries(bench_project_tree PRIVATE projectdata_testsupport projectdata benchmark::benchmark)
