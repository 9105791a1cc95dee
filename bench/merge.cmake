zelkor_bench(bench_merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/report_data.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
