list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mergewindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paramwidgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qebjel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportlists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recvissza.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rep.cpp
)
