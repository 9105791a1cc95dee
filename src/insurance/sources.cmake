list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/soapclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statuscheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/carehistory.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/talve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/betegeletut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eletuteredmeny.cpp
)
