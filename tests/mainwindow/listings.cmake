amt_add_test(mainwindow_listings SOURCES tst_listings.cpp ConnectedWindow.cpp E2eSteps.cpp LIBS e2esupport mainwindow link projectdata_testsupport)
set_property(TEST mainwindow_listings APPEND PROPERTY LABELS e2e)
