# Reading a line back into a project of 1 and of 20 lines through the main window, against the
# simulator on a thread of its own: the time per station and the window's longest stall.
add_executable(bench_readback ${CMAKE_CURRENT_SOURCE_DIR}/bench_readback.cpp
  ${CMAKE_SOURCE_DIR}/tests/projectdata/ProjectBuilder.cpp ${CMAKE_SOURCE_DIR}/tests/projectdata/ProjectBuilder.h
  ${CMAKE_SOURCE_DIR}/tests/support/ScriptedPrompt.cpp ${CMAKE_SOURCE_DIR}/tests/support/ScriptedPrompt.h
  ${CMAKE_SOURCE_DIR}/tests/support/E2eFixture.cpp ${CMAKE_SOURCE_DIR}/tests/support/E2eFixture.h
  ${CMAKE_SOURCE_DIR}/resources/resources.qrc)
target_include_directories(bench_readback PRIVATE ${CMAKE_SOURCE_DIR}/tests/projectdata ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_readback PRIVATE AMT_PROGRAM_DIR="${AMT_PROGRAM_DIR}")
target_link_libraries(bench_readback PRIVATE mainwindow amtsim Qt5::Test benchmark::benchmark)
