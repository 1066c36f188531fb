amt_add_test(tools_simulator_listing SOURCES tst_simulator_listing.cpp
             LIBS link_testsupport amtsim link dialogs)
