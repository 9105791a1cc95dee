zelkor_bench(bench_minido SOURCES ${CMAKE_CURRENT_LIST_DIR}/minido_bench.cpp)
