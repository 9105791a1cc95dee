zelkor_test(test_structure SOURCES ${CMAKE_CURRENT_LIST_DIR}/structure_test.cpp)
target_compile_definitions(test_structure PRIVATE ZELKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
