# The program's one writer of its own files, with disk errors on demand.
amt_add_test(common_whole_file_writer SOURCES tst_wholefilewriter.cpp LIBS common iofaults)
set_target_properties(common_whole_file_writer PROPERTIES ENABLE_EXPORTS ON)
