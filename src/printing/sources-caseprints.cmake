list(APPEND ZELKOR_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/prescription.cpp
    ${CMAKE_CURRENT_LIST_DIR}/referral.cpp
)
list(APPEND ZELKOR_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/beutalo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recept.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receptdraw.cpp
)
