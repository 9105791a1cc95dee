zelkor_bench(bench_stat SOURCES ${CMAKE_CURRENT_LIST_DIR}/stat_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
