amt_add_test(shell_startup SOURCES tst_startup.cpp LIBS amt_resources shell)
