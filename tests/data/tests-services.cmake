zelkor_test(test_services_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp)
if(TARGET test_services_core)
    target_compile_definitions(test_services_core PRIVATE ZELKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
