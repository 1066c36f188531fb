amt_add_test(mainwindow_window SOURCES tst_mainwindow.cpp LIBS amt_resources mainwindow mainwindow_testsupport Qt5::Concurrent)
