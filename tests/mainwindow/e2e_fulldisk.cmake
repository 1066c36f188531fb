# The built program in a folder on a nearly full disk of its own (a small tmpfs; needs root),
# started and ended from outside.
amt_add_test(mainwindow_e2e_fulldisk SOURCES tst_e2efulldisk.cpp LIBS mainwindow_programprocess e2esupport)
set_property(TEST mainwindow_e2e_fulldisk APPEND PROPERTY LABELS e2e)
add_dependencies(mainwindow_e2e_fulldisk AMTControl)
target_compile_definitions(mainwindow_e2e_fulldisk PRIVATE AMT_PROGRAM="$<TARGET_FILE:AMTControl>")
