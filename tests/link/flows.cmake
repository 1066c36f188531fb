amt_add_test(link_flows SOURCES tst_flows.cpp LIBS link_testsupport link amtsim)
