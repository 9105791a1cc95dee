list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/identifiers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patientstore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterdata.cpp
    ${CMAKE_CURRENT_LIST_DIR}/duno.cpp
)
