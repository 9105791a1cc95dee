# Tests against the throw-away PostgreSQL server (tools/pgtest.sh); they skip without one.
zelkor_test(test_pgserver SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pgcluster_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pglock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgreconnect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgroles_test.cpp)
target_compile_definitions(test_pgserver PRIVATE ZELKOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_executable(zelkor_pglockholder ${CMAKE_CURRENT_LIST_DIR}/pglockholder.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/pgserver.cpp)
target_include_directories(zelkor_pglockholder PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(zelkor_pglockholder PRIVATE zelkor_core GTest::gtest)
add_dependencies(test_pgserver zelkor_pglockholder zelkorctl)
