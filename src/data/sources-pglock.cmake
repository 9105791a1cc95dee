# Exclusive and shared opening on a PostgreSQL server (advisory locks over libpq).
list(APPEND ZELKOR_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pglock.cpp)
