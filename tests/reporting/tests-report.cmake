zelkor_test(test_report BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/collect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zelkorctl_report_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
add_dependencies(test_report zelkorctl)
zelkor_test(test_report_followups SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/followups_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
add_dependencies(test_report_followups zelkorctl)
zelkor_fuzz(rep CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus-rep SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rep.cpp
    LIBS zelkor_core)
zelkor_fuzz(merge CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus-merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_merge.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/testhome.cpp ${CMAKE_SOURCE_DIR}/tests/support/fixtures.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/pgserver.cpp ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp
    LIBS zelkor_core PkgConfig::LIBPQ)
