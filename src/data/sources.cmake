list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/appstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/codepage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_pg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_sqlite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/download.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ini.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pop3.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rutin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/safefile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signature.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sqlmodel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tablefile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/users.cpp
)
