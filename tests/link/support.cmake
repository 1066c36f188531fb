# A LibCom against the simulator with a record of its signals, shared by the link tests and the
# simulator's listing test.
add_library(link_testsupport STATIC ${AREA_DIR}/LinkFixture.cpp ${AREA_DIR}/LinkFixture.h)
target_include_directories(link_testsupport PUBLIC ${AREA_DIR})
target_link_libraries(link_testsupport PUBLIC link amtsim Qt5::Test)
