zelkor_test(test_report SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/reportfile_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
