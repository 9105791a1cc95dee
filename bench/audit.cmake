zelkor_bench(bench_audit SOURCES ${CMAKE_CURRENT_LIST_DIR}/audit_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
