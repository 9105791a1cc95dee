zelkor_test(test_print_core SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/document_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/errorlist_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
zelkor_test(test_print_gui GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/printframe_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
zelkor_test(test_printstore BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/printstore_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
