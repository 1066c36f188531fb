# Shared by the project-data tests: a project filler and the store tests' file helpers
# (sqlite3 client, message log, temporary project files), the tree's mouse clicks, and a folder
# mounted read-only.
add_library(projectdata_testsupport STATIC
  ${AREA_DIR}/ProjectBuilder.cpp ${AREA_DIR}/ProjectBuilder.h ${AREA_DIR}/TestFiles.cpp ${AREA_DIR}/TestFiles.h
  ${AREA_DIR}/TreeClicks.cpp ${AREA_DIR}/TreeClicks.h ${AREA_DIR}/ReadOnlyMount.cpp ${AREA_DIR}/ReadOnlyMount.h)
target_include_directories(projectdata_testsupport PUBLIC ${AREA_DIR})
target_link_libraries(projectdata_testsupport PUBLIC projectdata store_testhelpers Qt5::Test)

# A project with a run in the tree (RunFixture), for the tests and the children they start.
add_library(projectdata_runfixture STATIC ${AREA_DIR}/RunFixture.cpp ${AREA_DIR}/RunFixture.h)
target_link_libraries(projectdata_runfixture PUBLIC projectdata_testsupport testsupport Qt5::Test)
