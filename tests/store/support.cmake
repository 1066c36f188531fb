# Helpers shared by the store tests and the project-data tests; the statement trace needs SQLite's
# own API.
find_package(SQLite3 REQUIRED)
add_library(store_testhelpers STATIC ${AREA_DIR}/StoreTestSupport.cpp ${AREA_DIR}/StoreTestSupport.h)
target_include_directories(store_testhelpers PUBLIC ${AREA_DIR})
target_link_libraries(store_testhelpers PUBLIC store SQLite::SQLite3 Qt5::Test)

# The store tests' own stored classes, apart from the helpers: they bear the names of the
# project's classes, which the project-data tests link.
add_library(store_testsupport STATIC ${AREA_DIR}/StoreFixtures.h)
target_link_libraries(store_testsupport PUBLIC store_testhelpers)
