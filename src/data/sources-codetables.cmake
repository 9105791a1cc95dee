list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/codetables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/schemaops.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upgrade.cpp
)
