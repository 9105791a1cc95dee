list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/archive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/backupkey.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crashlog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/login_core.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maintenance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/release.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_core.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/application.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbpath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenfit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/guiactions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/login.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maintenance_gui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mentesjelszo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/msgbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/verdictbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zoom.cpp
)
