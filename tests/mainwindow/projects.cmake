amt_add_test(mainwindow_projects SOURCES tst_projects.cpp
             LIBS amt_resources mainwindow mainwindow_testsupport projectdata_testsupport iofaults)
set_target_properties(mainwindow_projects PROPERTIES ENABLE_EXPORTS ON)
