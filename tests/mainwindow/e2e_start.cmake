amt_add_test(mainwindow_e2e_start SOURCES tst_e2estart.cpp
             LIBS mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport)
set_property(TEST mainwindow_e2e_start APPEND PROPERTY LABELS e2e)
