list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/caseentry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/casedata.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/eset.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eset_case.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eset_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eset_register.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eset_rows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fogak.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gridutil.cpp
    ${CMAKE_CURRENT_LIST_DIR}/javit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modosit.cpp
)
