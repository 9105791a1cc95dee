list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/patientlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toothchart.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/karbantart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patientpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toothchartwidget.cpp
)
list(APPEND ZELKOR_GUI_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/patients.qrc)
