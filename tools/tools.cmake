if(NOT TARGET zelkor_core)
    return()
endif()

# Template database of a new home, made from the schema and the data files; never edited by hand.
add_executable(zelkor_mktemplate ${CMAKE_CURRENT_SOURCE_DIR}/mktemplate.cpp)
target_link_libraries(zelkor_mktemplate PRIVATE zelkor_core)
set_target_properties(zelkor_mktemplate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB ZELKOR_TABLE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/tables/*.tsv)
file(GLOB_RECURSE ZELKOR_SHIPPED_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/home/*)
add_custom_command(
    OUTPUT ${ZELKOR_TEMPLATE_DIR}/Data/fogadat.dat
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZELKOR_TEMPLATE_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELKOR_TEMPLATE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/home ${ZELKOR_TEMPLATE_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/bin/tables
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/tables ${CMAKE_BINARY_DIR}/bin/tables
    COMMAND zelkor_mktemplate ${ZELKOR_TEMPLATE_DIR} ${CMAKE_SOURCE_DIR}/data
    DEPENDS zelkor_mktemplate ${CMAKE_SOURCE_DIR}/data/schema.sql ${ZELKOR_TABLE_FILES} ${ZELKOR_SHIPPED_FILES}
    COMMENT "Building the template home"
    VERBATIM)
add_custom_target(zelkor_template ALL DEPENDS ${ZELKOR_TEMPLATE_DIR}/Data/fogadat.dat)

add_executable(zelkorctl ${CMAKE_CURRENT_SOURCE_DIR}/zelkorctl.cpp ${CMAKE_CURRENT_SOURCE_DIR}/doctor.cpp)
target_link_libraries(zelkorctl PRIVATE zelkor_core)
add_dependencies(zelkorctl zelkor_template)

# Code-table sources as plain databases: the rulebook shipped in the template home and a sample
# new-master file for trying the master import (bin/samples/ujtorzs.mdb).
add_executable(zelkor_mksample ${CMAKE_CURRENT_SOURCE_DIR}/mksample.cpp)
target_link_libraries(zelkor_mksample PRIVATE zelkor_core)
set_target_properties(zelkor_mksample PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(ZELKOR_SAMPLES ${CMAKE_SOURCE_DIR}/data/samples)
add_custom_command(
    OUTPUT ${ZELKOR_TEMPLATE_DIR}/szabalykonyv.mdb
    COMMAND zelkor_mksample ${ZELKOR_TEMPLATE_DIR}/szabalykonyv.mdb ${ZELKOR_SAMPLES}/szabalykonyv.sql
        ${ZELKOR_SAMPLES}/szabaly.tsv
    DEPENDS zelkor_mksample ${ZELKOR_TEMPLATE_DIR}/Data/fogadat.dat ${ZELKOR_SAMPLES}/szabalykonyv.sql
        ${ZELKOR_SAMPLES}/szabaly.tsv
    COMMENT "Building the rulebook of the template home"
    VERBATIM)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/bin/samples/ujtorzs.mdb
    COMMAND zelkor_mksample ${CMAKE_BINARY_DIR}/bin/samples/ujtorzs.mdb ${CMAKE_SOURCE_DIR}/data/schema.sql
        ${ZELKOR_SAMPLES}/ujtorzs.sql ${ZELKOR_SAMPLES}/QEB_GyTorzs.tsv ${ZELKOR_SAMPLES}/Utcak.tsv
        ${ZELKOR_SAMPLES}/Irsz2.tsv ${CMAKE_SOURCE_DIR}/data/tables/BNOtorzs.tsv
        ${CMAKE_SOURCE_DIR}/data/tables/Allampolgar.tsv
    DEPENDS zelkor_mksample ${CMAKE_SOURCE_DIR}/data/schema.sql ${ZELKOR_SAMPLES}/ujtorzs.sql
        ${ZELKOR_SAMPLES}/QEB_GyTorzs.tsv ${ZELKOR_SAMPLES}/Utcak.tsv
        ${ZELKOR_SAMPLES}/Irsz2.tsv ${CMAKE_SOURCE_DIR}/data/tables/BNOtorzs.tsv
        ${CMAKE_SOURCE_DIR}/data/tables/Allampolgar.tsv
    COMMENT "Building the sample new-master file"
    VERBATIM)
# A small DUNO register to try the export page with, encrypted with the default DUNO password.
set(ZELKOR_DUNO_TABLES ${ZELKOR_SAMPLES}/duno-SZOLGALTATO.tsv ${ZELKOR_SAMPLES}/duno-ALLAMPOLGARSAG.tsv
    ${ZELKOR_SAMPLES}/duno-SZEMELY.tsv)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/bin/samples/duno.mdb
    COMMAND zelkor_mksample ${CMAKE_BINARY_DIR}/bin/samples/duno.mdb --key=Dn7rg4 ${ZELKOR_SAMPLES}/duno.sql
        ${ZELKOR_SAMPLES}/duno-SZOLGALTATO.tsv=SZOLGALTATO ${ZELKOR_SAMPLES}/duno-ALLAMPOLGARSAG.tsv=ALLAMPOLGARSAG
        ${ZELKOR_SAMPLES}/duno-SZEMELY.tsv=SZEMELY
    DEPENDS zelkor_mksample ${ZELKOR_SAMPLES}/duno.sql ${ZELKOR_DUNO_TABLES}
    COMMENT "Building the sample DUNO register"
    VERBATIM)
add_custom_target(zelkor_samples ALL DEPENDS ${ZELKOR_TEMPLATE_DIR}/szabalykonyv.mdb ${CMAKE_BINARY_DIR}/bin/samples/ujtorzs.mdb
    ${CMAKE_BINARY_DIR}/bin/samples/duno.mdb)
add_dependencies(zelkorctl zelkor_samples)

# The updater: a small program of its own (it carries its own version marker), started by the
# program after it has ended; it shares only the download, the checked file routine and the signature
# check with the program.
add_executable(zelkor-updater ${CMAKE_CURRENT_SOURCE_DIR}/updater.cpp ${CMAKE_SOURCE_DIR}/src/data/download.cpp
    ${CMAKE_SOURCE_DIR}/src/data/neterror.cpp
    ${CMAKE_SOURCE_DIR}/src/data/safefile.cpp
    ${CMAKE_SOURCE_DIR}/src/data/signature.cpp ${CMAKE_SOURCE_DIR}/src/app/release.cpp)
target_include_directories(zelkor-updater PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zelkor-updater PRIVATE Qt6::Core PkgConfig::CURL PkgConfig::SODIUM)

# The user documentation of the template home, rendered from the help pages at build time.
if(TARGET zelkor_gui)
    add_executable(zelkor_mkhelppdf ${CMAKE_CURRENT_SOURCE_DIR}/mkhelppdf.cpp)
    target_link_libraries(zelkor_mkhelppdf PRIVATE Qt6::Gui)
    set_target_properties(zelkor_mkhelppdf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
    file(GLOB ZELKOR_HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/home/Help/*.html)
    add_custom_command(
        OUTPUT ${ZELKOR_TEMPLATE_DIR}/zelkor.pdf
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:zelkor_mkhelppdf>
            ${CMAKE_SOURCE_DIR}/data/home/Help ${ZELKOR_TEMPLATE_DIR}/zelkor.pdf
        DEPENDS zelkor_mkhelppdf ${ZELKOR_TEMPLATE_DIR}/Data/fogadat.dat ${ZELKOR_HELP_PAGES}
        COMMENT "Building the user documentation from the help pages"
        VERBATIM)
    add_custom_target(zelkor_userdoc ALL DEPENDS ${ZELKOR_TEMPLATE_DIR}/zelkor.pdf)
    if(TARGET zelkor)
        add_dependencies(zelkor zelkor_userdoc)
    endif()
endif()

# The Debian package, and a test that builds it, unpacks it and runs zelkorctl from it.
include(${CMAKE_CURRENT_SOURCE_DIR}/package.cmake)
find_program(DPKG_DEB_PROGRAM dpkg-deb)
if(TARGET zelkor AND DPKG_DEB_PROGRAM AND NOT ZELKOR_SANITIZE)
    add_test(NAME zelkor_package COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package-test.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(zelkor_package PROPERTIES TIMEOUT 900 RUN_SERIAL ON)
endif()
