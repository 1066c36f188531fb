amt_add_test(mainwindow_readback SOURCES tst_readback.cpp
             LIBS mainwindow_e2esteps e2esupport mainwindow link projectdata_testsupport iofaults)
set_target_properties(mainwindow_readback PROPERTIES ENABLE_EXPORTS ON)
set_property(TEST mainwindow_readback APPEND PROPERTY LABELS e2e)
# One of the longest end-to-end tests, over a minute: started among the first.
set_tests_properties(mainwindow_readback PROPERTIES COST 80)
