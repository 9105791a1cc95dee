zelkor_test(test_audit BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/audit_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
add_dependencies(test_audit zelkorctl)
