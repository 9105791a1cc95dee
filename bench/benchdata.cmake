zelkor_bench(bench_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchdata.cpp ${CMAKE_CURRENT_LIST_DIR}/report_data.cpp ${CMAKE_CURRENT_LIST_DIR}/patients_data.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
