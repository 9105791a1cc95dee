list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/corrections.cpp
    ${CMAKE_CURRENT_LIST_DIR}/replist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportmerge.cpp
)
