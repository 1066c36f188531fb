# Recalculating a stored station on the thread pool, and saving a run of five large channels
# against cp on the same disk.
add_executable(bench_run_save ${CMAKE_CURRENT_SOURCE_DIR}/bench_run_save.cpp)
target_link_libraries(bench_run_save PRIVATE projectdata_testsupport projectdata Qt5::Test benchmark::benchmark)
