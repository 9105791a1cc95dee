list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ejelhiba.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mailwatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mailwatchstep.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mimetext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bekuldesek.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ejel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uploadwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ereportregistry.cpp
)
