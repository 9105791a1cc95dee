zelkor_bench(bench_casegrid GUI SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/casegrid_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
