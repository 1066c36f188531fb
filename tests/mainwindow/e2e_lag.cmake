amt_add_test(mainwindow_e2e_lag SOURCES tst_e2elag.cpp LIBS mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport)
# At the field's timing: about a minute a case.
set_tests_properties(mainwindow_e2e_lag PROPERTIES TIMEOUT 600)
set_property(TEST mainwindow_e2e_lag APPEND PROPERTY LABELS e2e)
