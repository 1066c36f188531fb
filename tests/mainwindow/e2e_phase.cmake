amt_add_test(mainwindow_e2e_phase SOURCES tst_e2ephase.cpp
             LIBS mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport iofaults)
set_target_properties(mainwindow_e2e_phase PROPERTIES ENABLE_EXPORTS ON)
set_property(TEST mainwindow_e2e_phase APPEND PROPERTY LABELS e2e)
