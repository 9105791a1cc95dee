pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
set(ZELKOR_INSURANCE_FAKE
    ${CMAKE_CURRENT_LIST_DIR}/fake_soap.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/testpki.cpp)
zelkor_test(test_insurance SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/insurance_test.cpp ${ZELKOR_INSURANCE_FAKE}
    LIBS PkgConfig::HTTPLIB PkgConfig::OPENSSL)
zelkor_test(test_insurancegui GUI BOTH_ENGINES SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/insurancegui_test.cpp ${ZELKOR_INSURANCE_FAKE}
    ${CMAKE_SOURCE_DIR}/tests/support/care_fixtures.cpp
    LIBS PkgConfig::HTTPLIB PkgConfig::OPENSSL)
