# A save whose file operations fail in turn (disk errors on demand).
amt_add_test(projectdata_ioerr SOURCES tst_ioerr.cpp LIBS projectdata_runfixture projectdata_testsupport iofaults)
set_target_properties(projectdata_ioerr PROPERTIES ENABLE_EXPORTS ON)
