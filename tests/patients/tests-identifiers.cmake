zelkor_test(test_identifiers SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/identifiers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patientsave_test.cpp)
