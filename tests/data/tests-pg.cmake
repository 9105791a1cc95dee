# Tests against the throw-away PostgreSQL server (tools/pgtest.sh); they skip without one.
if(NOT TARGET PkgConfig::LIBPQ)
    pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
endif()
zelkor_test(test_pgserver SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pgcluster_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/pgserver.cpp
    LIBS PkgConfig::LIBPQ)
