zelkor_test(test_casegui GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/casegui_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
zelkor_test(test_caseentry BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/caseentry_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
