# The program's one reader of its own files, with disk errors on demand.
amt_add_test(common_whole_file_reader SOURCES tst_wholefilereader.cpp LIBS common iofaults)
set_target_properties(common_whole_file_reader PROPERTIES ENABLE_EXPORTS ON)
