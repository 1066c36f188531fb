# The program's own files read whole while the medium fails their status reads and reads.
amt_add_test(projectdata_wholereads SOURCES tst_wholereads.cpp LIBS projectdata_runfixture projectdata_testsupport iofaults)
set_target_properties(projectdata_wholereads PROPERTIES ENABLE_EXPORTS ON)
