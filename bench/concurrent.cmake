zelkor_bench(bench_concurrent_save SOURCES ${CMAKE_CURRENT_LIST_DIR}/concurrent_save_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
