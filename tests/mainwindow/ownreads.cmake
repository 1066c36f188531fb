# The program's own files that it reads and then acts on, read while the medium fails their
# status reads and reads (disk errors on demand).
amt_add_test(mainwindow_ownreads SOURCES tst_ownreads.cpp OwnFileFixtures.cpp
             LIBS amt_resources mainwindow link projectdata_runfixture projectdata_testsupport iofaults)
set_target_properties(mainwindow_ownreads PROPERTIES ENABLE_EXPORTS ON)
