# The project's database replaced by a backup or held by another program while the project is open.
amt_add_test(projectdata_projectfile SOURCES tst_projectfile.cpp LIBS projectdata_runfixture projectdata_testsupport)
