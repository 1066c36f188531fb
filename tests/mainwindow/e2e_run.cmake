amt_add_test(mainwindow_e2e_run SOURCES tst_e2erun.cpp
             LIBS mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport)
set_property(TEST mainwindow_e2e_run APPEND PROPERTY LABELS e2e)
