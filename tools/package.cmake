# The Debian package (cpack -G DEB, or tools/setup.sh package): the program folder /usr/lib/zelkor
# (the program, zelkorctl, the updater and libdorvat side by side, as the program expects them),
# commands in /usr/bin, the shipped files in /usr/share/zelkor, desktop entry, icon, AppStream
# metadata and the manual page of zelkorctl.
if(NOT TARGET zelkor OR NOT TARGET zelkorctl OR NOT TARGET dorvat)
    return()
endif()

set(ZELKOR_PKG_LIB lib/zelkor)
set(ZELKOR_PKG_SHARE share/zelkor)
set(ZELKOR_PKG_DOC share/doc/zelkor)
set(ZELKOR_PKG_GEN ${CMAKE_BINARY_DIR}/package)

# The programs find libdorvat beside them wherever the tree is unpacked.
set_target_properties(zelkor zelkorctl zelkor-updater PROPERTIES INSTALL_RPATH "\$ORIGIN")
install(TARGETS zelkor zelkorctl zelkor-updater RUNTIME DESTINATION ${ZELKOR_PKG_LIB})
install(TARGETS dorvat LIBRARY DESTINATION ${ZELKOR_PKG_LIB} NAMELINK_SKIP)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    foreach(p zelkor zelkorctl)
        file(CREATE_LINK ../${ZELKOR_PKG_LIB}/\${p} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${p}\" SYMBOLIC)
    endforeach()")
install(DIRECTORY ${ZELKOR_TEMPLATE_DIR}/ DESTINATION ${ZELKOR_PKG_SHARE}/template)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/tables/ DESTINATION ${ZELKOR_PKG_SHARE}/tables)

configure_file(${CMAKE_SOURCE_DIR}/data/package/hu.zelkor.ZelKor.metainfo.xml
    ${ZELKOR_PKG_GEN}/hu.zelkor.ZelKor.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/package/zelkorctl.1 ${ZELKOR_PKG_GEN}/zelkorctl.1 @ONLY)
file(WRITE ${ZELKOR_PKG_GEN}/changelog
    "zelkor (${PROJECT_VERSION}) stable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- ZelKor <support@zelkor.hu>  Sun, 13 Dec 2026 12:00:00 +0000\n")
# Compressed without a time stamp, so the package is the same on every build.
add_custom_command(
    OUTPUT ${ZELKOR_PKG_GEN}/zelkorctl.1.gz ${ZELKOR_PKG_GEN}/changelog.gz
    COMMAND gzip -9nkf ${ZELKOR_PKG_GEN}/zelkorctl.1 ${ZELKOR_PKG_GEN}/changelog
    DEPENDS ${ZELKOR_PKG_GEN}/zelkorctl.1 ${ZELKOR_PKG_GEN}/changelog
    VERBATIM)
add_custom_target(zelkor_package_files ALL
    DEPENDS ${ZELKOR_PKG_GEN}/zelkorctl.1.gz ${ZELKOR_PKG_GEN}/changelog.gz)

install(FILES ${CMAKE_SOURCE_DIR}/data/package/zelkor.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/package/zelkor.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${ZELKOR_PKG_GEN}/hu.zelkor.ZelKor.metainfo.xml DESTINATION share/metainfo)
install(FILES ${ZELKOR_PKG_GEN}/zelkorctl.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/package/copyright ${ZELKOR_PKG_GEN}/changelog.gz
    DESTINATION ${ZELKOR_PKG_DOC})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelkor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "ZelKor <support@zelkor.hu>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "records and monthly reports of a dental surgery")
# The synopsis is the summary above; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZelKor keeps the patients of a dental surgery financed by the national\n"
    "health insurance fund, their visits with the procedures tooth by tooth,\n"
    "checks them against the fund's code tables and writes and submits the\n"
    "monthly report files. zelkorctl administers a home without the window.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
include(CPack)
