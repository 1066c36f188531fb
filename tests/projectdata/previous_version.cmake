# A project saved by the previous version (data/previous_version), opened where it can be written
# and on a read-only mount (when the test runs as root).
amt_add_test(projectdata_previous_version SOURCES tst_previous_version.cpp
             LIBS projectdata_runfixture projectdata_testsupport)
target_compile_definitions(projectdata_previous_version PRIVATE PREVIOUS_VERSION_PROJECT="${AREA_DIR}/data/previous_version")
