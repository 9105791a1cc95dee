# Every file writer against a full disk and kill -9 (zelkorctl commands and, for the writers only the
# windows reach, a small program that runs one of them).
if(NOT TARGET PkgConfig::HTTPLIB)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
zelkor_test(test_writes SOURCES ${CMAKE_CURRENT_LIST_DIR}/writes_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/report_fixtures.cpp)
if(TARGET test_writes)
    add_dependencies(test_writes zelkorctl)
    if(ZELKOR_GUI)
        add_executable(zelkor_writer_child ${CMAKE_CURRENT_LIST_DIR}/writer_child.cpp
            ${CMAKE_SOURCE_DIR}/tests/ereport/ereport_fake.cpp ${CMAKE_SOURCE_DIR}/tests/libdorvat/fake_service.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/testpki.cpp)
        target_include_directories(zelkor_writer_child PRIVATE ${CMAKE_SOURCE_DIR}/tests/ereport
            ${CMAKE_SOURCE_DIR}/tests/libdorvat ${CMAKE_SOURCE_DIR}/tests/support)
        target_link_libraries(zelkor_writer_child PRIVATE zelkor_gui PkgConfig::HTTPLIB PkgConfig::OPENSSL
            PkgConfig::ZLIB)
        add_dependencies(test_writes zelkor_writer_child)
    endif()
endif()
