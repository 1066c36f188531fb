amt_add_test(mainwindow_e2e_fieldday SOURCES tst_e2efieldday.cpp
             LIBS mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport)
set_property(TEST mainwindow_e2e_fieldday APPEND PROPERTY LABELS e2e)
