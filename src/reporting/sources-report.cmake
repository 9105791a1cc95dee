list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/accompanying.cpp
    ${CMAKE_CURRENT_LIST_DIR}/collect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportcommon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportfile.cpp
)
