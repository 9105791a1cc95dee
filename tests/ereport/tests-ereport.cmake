pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
zelkor_test(test_ereport_core SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ejelhiba_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mailwatch_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/pop3_fake.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/testpki.cpp
    LIBS PkgConfig::OPENSSL)
zelkor_test(test_ereport GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ejel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ereport_fake.cpp
    ${CMAKE_SOURCE_DIR}/tests/libdorvat/fake_service.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/pop3_fake.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/testpki.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp
    LIBS PkgConfig::HTTPLIB PkgConfig::OPENSSL PkgConfig::ZLIB)
if(TARGET test_ereport)
    target_include_directories(test_ereport PRIVATE ${CMAKE_SOURCE_DIR}/tests/libdorvat)
    # The service on its own for trying the windows by hand (not a test).
    add_executable(ereport_fake_server EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/fake_server_main.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ereport_fake.cpp ${CMAKE_SOURCE_DIR}/tests/libdorvat/fake_service.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/testpki.cpp)
    target_include_directories(ereport_fake_server PRIVATE ${CMAKE_SOURCE_DIR}/tests/libdorvat
        ${CMAKE_SOURCE_DIR}/tests/support)
    target_link_libraries(ereport_fake_server PRIVATE PkgConfig::HTTPLIB PkgConfig::OPENSSL PkgConfig::ZLIB)
endif()
