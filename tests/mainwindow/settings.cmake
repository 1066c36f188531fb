amt_add_test(mainwindow_settings SOURCES tst_settings.cpp
             LIBS amt_resources mainwindow mainwindow_testsupport)
# Two copies saving one settings file at once: each a child saving in a loop.
add_executable(mainwindow_settings_child ${AREA_DIR}/SettingsSaveChild.cpp)
target_link_libraries(mainwindow_settings_child PRIVATE mainwindow)
add_dependencies(mainwindow_settings mainwindow_settings_child)
target_compile_definitions(mainwindow_settings PRIVATE SETTINGS_CHILD="$<TARGET_FILE:mainwindow_settings_child>")
