# The main-window tests' own application folder.
add_library(mainwindow_testsupport STATIC ${AREA_DIR}/AppFolder.cpp ${AREA_DIR}/AppFolder.h)
target_include_directories(mainwindow_testsupport PUBLIC ${AREA_DIR})
target_link_libraries(mainwindow_testsupport PUBLIC mainwindow)

# The end-to-end tests' steps through the main window against the simulator, the window connected
# to it, and the checks of the fault table.
add_library(mainwindow_e2esteps STATIC
  ${AREA_DIR}/E2eSteps.cpp ${AREA_DIR}/E2eSteps.h ${AREA_DIR}/ConnectedWindow.cpp ${AREA_DIR}/ConnectedWindow.h
  ${AREA_DIR}/FaultChecks.cpp ${AREA_DIR}/FaultChecks.h)
target_include_directories(mainwindow_e2esteps PUBLIC ${AREA_DIR})
target_link_libraries(mainwindow_e2esteps PUBLIC e2esupport mainwindow link amtsim projectdata_testsupport Qt5::Test)

# The built program run as a process of its own, ended from outside.
add_library(mainwindow_programprocess STATIC ${AREA_DIR}/ProgramProcess.cpp ${AREA_DIR}/ProgramProcess.h)
target_include_directories(mainwindow_programprocess PUBLIC ${AREA_DIR})
target_link_libraries(mainwindow_programprocess PUBLIC e2esupport)
target_compile_definitions(mainwindow_programprocess PRIVATE AMT_PROGRAM="$<TARGET_FILE:AMTControl>")
add_dependencies(mainwindow_programprocess AMTControl)
