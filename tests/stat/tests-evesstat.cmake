zelkor_test(test_annualsummary SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/annualsummary_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
zelkor_test(test_evesstat_gui GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/evesstat_gui_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
