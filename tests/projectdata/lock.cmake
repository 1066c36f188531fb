# Two programs on one project: a child holds it open, or holds a change at a chosen step.
add_executable(projectdata_holding_child ${AREA_DIR}/HoldingChild.cpp)
target_include_directories(projectdata_holding_child PRIVATE ${AREA_DIR})
target_link_libraries(projectdata_holding_child PRIVATE projectdata_runfixture projectdata_testsupport testsupport Qt5::Test)
# The tests' side of it (Holder), shared with the medium tests.
add_library(projectdata_holder STATIC ${AREA_DIR}/Holder.cpp ${AREA_DIR}/Holder.h)
target_link_libraries(projectdata_holder PUBLIC projectdata_runfixture)
target_compile_definitions(projectdata_holder PRIVATE HOLDING_CHILD="$<TARGET_FILE:projectdata_holding_child>")
amt_add_test(projectdata_lock SOURCES tst_lock.cpp LIBS projectdata_holder projectdata_testsupport iofaults)
set_target_properties(projectdata_lock PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(projectdata_lock projectdata_holding_child)
# Two programs taking over one abandoned lock on a slow medium.
add_executable(projectdata_lock_child ${AREA_DIR}/LockChild.cpp)
target_link_libraries(projectdata_lock_child PRIVATE projectdata ${CMAKE_DL_LIBS})
add_dependencies(projectdata_lock projectdata_lock_child)
target_compile_definitions(projectdata_lock PRIVATE LOCK_CHILD="$<TARGET_FILE:projectdata_lock_child>")
