zelkor_test(test_upgrade SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/codetables_test.cpp)
if(TARGET zelkor_samples)
    add_dependencies(test_upgrade zelkor_samples)
endif()
