amt_add_test(mainwindow_e2e_link SOURCES tst_e2elink.cpp
             LIBS mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport)
set_property(TEST mainwindow_e2e_link APPEND PROPERTY LABELS e2e)
