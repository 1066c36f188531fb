# The window services played for the frameless-window tests.
add_library(shell_testsupport STATIC ${AREA_DIR}/FakeNativeBackend.cpp ${AREA_DIR}/FakeNativeBackend.h)
target_include_directories(shell_testsupport PUBLIC ${AREA_DIR})
target_link_libraries(shell_testsupport PUBLIC shell)
