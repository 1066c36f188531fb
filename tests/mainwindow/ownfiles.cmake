# The program's own files (settings, the instrument's log, the unsaved run's record, a new
# project) whose file operations fail in turn (disk errors on demand). The new project's table, the
# largest, is an entry of its own, which ctest runs beside the rest.
amt_add_test(mainwindow_ownfiles SOURCES tst_ownfiles.cpp OwnFileFixtures.cpp
             LIBS amt_resources mainwindow projectdata_testsupport iofaults
             PARTS new_project:newProjectFailsInTurn)
set_target_properties(mainwindow_ownfiles PROPERTIES ENABLE_EXPORTS ON)
