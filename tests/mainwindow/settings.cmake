amt_add_test(mainwindow_settings SOURCES tst_settings.cpp
             LIBS amt_resources mainwindow mainwindow_testsupport)
