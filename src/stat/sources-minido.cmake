list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/inspection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/minimumtime.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/inspectionstep.cpp
    ${CMAKE_CURRENT_LIST_DIR}/minido.cpp
    ${CMAKE_CURRENT_LIST_DIR}/minidoregistry.cpp
)
