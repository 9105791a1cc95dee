zelkor_bench(bench_merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_bench.cpp)
