zelkor_test(test_companions SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screening_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
zelkor_test(test_companions_gui GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/companionsgui_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp)
