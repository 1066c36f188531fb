# Channel files of a recording in a temporary folder, shared by the view tests.
add_library(views_testsupport STATIC ${AREA_DIR}/AtsFixture.cpp ${AREA_DIR}/AtsFixture.h)
target_include_directories(views_testsupport PUBLIC ${AREA_DIR})
target_link_libraries(views_testsupport PUBLIC Qt5::Core)
