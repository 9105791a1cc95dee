zelkor_bench(bench_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp)
