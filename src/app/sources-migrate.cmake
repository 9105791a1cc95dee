# Moving a home's database between the file and a PostgreSQL server.
list(APPEND ZELKOR_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/migrate.cpp)
