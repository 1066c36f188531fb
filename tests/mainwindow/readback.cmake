# Its two longest tests, each half a minute at the instrument's pace, are entries of their own,
# which ctest runs beside the rest.
amt_add_test(mainwindow_readback SOURCES tst_readback.cpp
             LIBS mainwindow_e2esteps e2esupport mainwindow link projectdata_testsupport iofaults
             PARTS dead_ends:deadEndsEndTheReadBack network_reset:networkResetLosesOnlyItsGroup)
set_target_properties(mainwindow_readback PROPERTIES ENABLE_EXPORTS ON)
set_property(TEST ${mainwindow_readback_TESTS} APPEND PROPERTY LABELS e2e)
