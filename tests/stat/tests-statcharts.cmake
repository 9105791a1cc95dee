zelkor_test(test_statcharts GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/statcharts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stat_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
