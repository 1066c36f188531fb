# A field day ended by the laptop: the program in a process of its own, brought to a state of the
# day against its own simulator, then ended by a signal or killed.
add_executable(mainwindow_shutdown_child ${AREA_DIR}/ShutdownChild.cpp)
target_include_directories(mainwindow_shutdown_child PRIVATE ${AREA_DIR})
target_link_libraries(mainwindow_shutdown_child PRIVATE mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport Qt5::Test)
# Each case starts the program and ends it: the cases in four entries, which ctest runs side by side.
amt_add_test(mainwindow_e2e_shutdown SOURCES tst_e2eshutdown.cpp
             LIBS mainwindow_e2esteps mainwindow_programprocess amt_resources e2esupport mainwindow projectdata_testsupport
             PARTS signals:runLeftUnsavedIsToldAtTheNextStart
                   notices:noticeClosedByASignalIsToldAgain,noticeNamesEveryStationOfTheRun
                   records:recordThatCannotBeRightIsToldAsUnreadable,unusableSystemTemporaryFolder)
set_property(TEST ${mainwindow_e2e_shutdown_TESTS} APPEND PROPERTY LABELS e2e)
add_dependencies(mainwindow_e2e_shutdown mainwindow_shutdown_child AMTControl)
target_compile_definitions(mainwindow_e2e_shutdown PRIVATE SHUTDOWN_CHILD="$<TARGET_FILE:mainwindow_shutdown_child>"
                                                           AMT_PROGRAM="$<TARGET_FILE:AMTControl>")
