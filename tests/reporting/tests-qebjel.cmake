zelkor_test(test_qebjel GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qebjel_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
zelkor_test(test_report_followups_gui GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/followups_gui_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
