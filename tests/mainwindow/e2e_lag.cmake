amt_add_test(mainwindow_e2e_lag SOURCES tst_e2elag.cpp LIBS mainwindow_e2esteps amt_resources e2esupport mainwindow projectdata_testsupport)
# At the field's timing: about a minute a case. The longest of the end-to-end tests: started
# first (a test's cost orders a parallel run), so that the others run beside it.
set_tests_properties(mainwindow_e2e_lag PROPERTIES TIMEOUT 600 COST 120)
set_property(TEST mainwindow_e2e_lag APPEND PROPERTY LABELS e2e)
