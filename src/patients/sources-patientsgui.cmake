list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/patientlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toothchart.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/karbantart.cpp
    # The pages' classes, declared together, each defined in its own file below masterpages/.
    ${CMAKE_CURRENT_LIST_DIR}/masterpages.h
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/pagekit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/listpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/rendelopage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/kuldopage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/orvospage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/codelistpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/irszampage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/intezetpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/userpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/macropage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/receptpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/masterpages/dunopage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patientpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patientpage_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toothchartwidget.cpp
)
list(APPEND ZELKOR_GUI_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/patients.qrc)
