list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/casestore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/codestore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lognumber.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rowchecks.cpp
)
