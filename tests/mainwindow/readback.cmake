amt_add_test(mainwindow_readback SOURCES tst_readback.cpp
             LIBS mainwindow_e2esteps e2esupport mainwindow link projectdata_testsupport iofaults)
set_target_properties(mainwindow_readback PROPERTIES ENABLE_EXPORTS ON)
set_property(TEST mainwindow_readback APPEND PROPERTY LABELS e2e)
