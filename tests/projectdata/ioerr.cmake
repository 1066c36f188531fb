# A save whose file operations fail in turn (disk errors on demand). Its two largest tables are
# entries of their own, which ctest runs beside the rest.
amt_add_test(projectdata_ioerr SOURCES tst_ioerr.cpp LIBS projectdata_runfixture projectdata_testsupport iofaults
             PARTS undo:changeAfterASaveWhoseUndoFailed operations:everyOperationFailsInTurn)
set_target_properties(projectdata_ioerr PROPERTIES ENABLE_EXPORTS ON)
