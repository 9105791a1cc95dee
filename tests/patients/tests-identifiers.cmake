zelkor_test(test_identifiers SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/identifiers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patientstore_test.cpp)
zelkor_test(test_masterdata BOTH_ENGINES SOURCES ${CMAKE_CURRENT_LIST_DIR}/masterdata_test.cpp)
target_compile_definitions(test_masterdata PRIVATE ZELKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(test_masterdata zelkorctl)
