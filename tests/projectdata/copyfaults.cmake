# A save whose status reads and reads of the files it copies and appends to fail (disk errors on demand).
amt_add_test(projectdata_copyfaults SOURCES tst_copyfaults.cpp LIBS projectdata_runfixture projectdata_testsupport iofaults)
set_target_properties(projectdata_copyfaults PROPERTIES ENABLE_EXPORTS ON)
