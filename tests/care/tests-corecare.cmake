zelkor_test(test_lognumber SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lognumber_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
zelkor_test(test_rowchecks SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rowchecks_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
zelkor_test(test_casestore BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/casestore_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
