zelkor_test(test_stat_core BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/stat_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stat_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
zelkor_test(test_stat_gui GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/statgui_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stat_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
