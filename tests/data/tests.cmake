zelkor_test(test_data SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/db_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ini_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rutin_test.cpp)
add_executable(zelkor_lockholder ${CMAKE_CURRENT_LIST_DIR}/lockholder.cpp)
target_link_libraries(zelkor_lockholder PRIVATE zelkor_core)
add_dependencies(test_data zelkor_lockholder zelkorctl)
