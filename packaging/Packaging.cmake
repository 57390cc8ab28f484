# What `cmake --install` puts in place and how `cpack -G DEB` wraps it into a Debian package.
include(GNUInstallDirs)

install(TARGETS vadev RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VADEV_SELF_UPGRADE)
    # The swap program that puts an upgrade in place; the program also carries a copy of it inside.
    install(TARGETS Upgrader3 RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vadev)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vadev.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vadev.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vadev.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vadev)
set(CPACK_PACKAGE_VENDOR vorvik)
set(CPACK_PACKAGE_CONTACT "vorvik <support@zenlo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zenlo财务软件 - cash book for small shops")
set(CPACK_PACKAGE_DESCRIPTION "A desktop cash book with a Simplified Chinese interface: income and expense lines
with settled and outstanding parts, filters, sums and balance, printing and .xls export, backups and operator
accounts. The ledger is one encrypted file; started from the application menu the program keeps it in
~/.local/share/vadev.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VADEV_VENDOR_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION office)
# Libraries come from dpkg-shlibdeps; the window system plugin, the Chinese fonts and Qt's Chinese button
# texts are loaded at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
