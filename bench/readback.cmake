# Reading a line back into a project of 1 and of 20 lines through the main window, against the
# simulator on a thread of its own: the time per station and the window's longest stall.
add_executable(bench_readback ${CMAKE_CURRENT_SOURCE_DIR}/bench_readback.cpp)
target_link_libraries(bench_readback PRIVATE amt_resources projectdata_testsupport e2esupport mainwindow amtsim Qt5::Test benchmark::benchmark)
