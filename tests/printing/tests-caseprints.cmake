zelkor_test(test_caseprints_core SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/caseprints_core_test.cpp)
zelkor_test(test_caseprints GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/caseprints_test.cpp)
