zelkor_bench(bench_patients GUI SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/patients_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patients_data.cpp)
