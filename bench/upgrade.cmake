zelkor_bench(bench_upgrade SOURCES ${CMAKE_CURRENT_LIST_DIR}/upgrade_bench.cpp)
if(TARGET zelkor_samples)
    add_dependencies(bench_upgrade zelkor_samples)
endif()
