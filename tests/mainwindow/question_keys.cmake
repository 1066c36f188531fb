amt_add_test(mainwindow_question_keys SOURCES tst_questionkeys.cpp ConnectedWindow.cpp E2eSteps.cpp
             ${CMAKE_SOURCE_DIR}/resources/resources.qrc LIBS e2esupport mainwindow link projectdata_testsupport)
set_property(TEST mainwindow_question_keys APPEND PROPERTY LABELS e2e)
