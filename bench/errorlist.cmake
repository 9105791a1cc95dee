zelkor_bench(bench_errorlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/errorlist_bench.cpp)
