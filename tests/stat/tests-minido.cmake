zelkor_test(test_minido BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/minimumtime_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qebcheck_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xlsxread.cpp)
zelkor_test(test_minido_gui GUI BOTH_ENGINES SOURCES ${CMAKE_CURRENT_LIST_DIR}/minido_gui_test.cpp)
