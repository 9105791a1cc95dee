zelkor_test(test_patientlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/patientlist_test.cpp)
if(ZELKOR_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    zelkor_test(test_patientsgui GUI BOTH_ENGINES SOURCES ${CMAKE_CURRENT_LIST_DIR}/patientsgui_test.cpp LIBS Qt6::Test)
endif()
if(ZELKOR_GUI)
    zelkor_test(test_masterdatagui GUI BOTH_ENGINES SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/masterdatagui_test.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/pop3_fake.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/testpki.cpp
        LIBS PkgConfig::OPENSSL)
    add_dependencies(test_masterdatagui zelkor_samples)
endif()
