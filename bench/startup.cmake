zelkor_bench(bench_startup GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
