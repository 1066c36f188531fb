amt_add_test(link_libcom SOURCES tst_libcom.cpp LIBS link_testsupport link amtsim)
