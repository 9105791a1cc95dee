zelkor_bench(bench_rowchecks SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rowchecks_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
