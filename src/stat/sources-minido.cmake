list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qebcheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/minimumtime.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qebcheckstep.cpp
    ${CMAKE_CURRENT_LIST_DIR}/minido.cpp
    ${CMAKE_CURRENT_LIST_DIR}/minidoregistry.cpp
)
