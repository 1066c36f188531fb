# The settings format's parser against the toolkit's settings class reading the same bytes.
amt_add_test(mainwindow_inifile SOURCES tst_inifile.cpp SettingsClassReading.cpp SettingsClassReading.h LIBS mainwindow)
