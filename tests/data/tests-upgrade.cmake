zelkor_test(test_upgrade BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/codetables_test.cpp)
zelkor_test(test_upgrade_gui GUI BOTH_ENGINES SOURCES ${CMAKE_CURRENT_LIST_DIR}/upgrade_gui_test.cpp)
foreach(t test_upgrade test_upgrade_gui)
    if(TARGET ${t} AND TARGET zelkor_samples)
        add_dependencies(${t} zelkor_samples)
    endif()
endforeach()
