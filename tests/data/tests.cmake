zelkor_test(test_data BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/db_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ini_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rutin_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/safefile_test.cpp)
add_executable(zelkor_lockholder ${CMAKE_CURRENT_LIST_DIR}/lockholder.cpp)
target_link_libraries(zelkor_lockholder PRIVATE zelkor_core)
add_dependencies(test_data zelkor_lockholder zelkorctl)
zelkor_test(test_pop3 SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pop3_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/pop3_fake.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/testpki.cpp
    LIBS PkgConfig::OPENSSL)
