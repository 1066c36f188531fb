# The built program run as a process of its own, ended from outside.
amt_add_test(mainwindow_shutdown SOURCES tst_shutdown.cpp LIBS mainwindow_programprocess e2esupport mainwindow)
add_dependencies(mainwindow_shutdown AMTControl)
target_compile_definitions(mainwindow_shutdown PRIVATE AMT_PROGRAM="$<TARGET_FILE:AMTControl>")
