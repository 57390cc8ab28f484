# What `cmake --install` puts in place and how `cpack -G DEB` wraps it into a Debian package.
include(GNUInstallDirs)

install(TARGETS vadev RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# As Debian strips its packages' programs: the compilers' notes go too, the build id stays.
if(CMAKE_OBJCOPY)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vadev\" COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()
if(VADEV_SELF_UPGRADE)
    # The swap program that puts an upgrade in place; the program also carries a copy of it inside.
    install(TARGETS Upgrader3 RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vadev)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vadev.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vadev.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The man page and the changelog are installed compressed, as Debian's policy has them; -n keeps the time out
# of the archive so two builds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(document vadev.1 changelog)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${document}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_CURRENT_LIST_DIR}/${document} > ${CMAKE_BINARY_DIR}/packaging/${document}.gz
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${document} VERBATIM)
    list(APPEND VADEV_COMPRESSED_DOCUMENTS ${CMAKE_BINARY_DIR}/packaging/${document}.gz)
endforeach()
add_custom_target(vadev_documents ALL DEPENDS ${VADEV_COMPRESSED_DOCUMENTS})
add_dependencies(vadev vadev_documents)
install(FILES ${CMAKE_BINARY_DIR}/packaging/vadev.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The upgrader's texts in German, French and Spanish are spelt as those languages spell them.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME vadev)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vadev)
set(CPACK_PACKAGE_VENDOR vorvik)
set(CPACK_PACKAGE_CONTACT "vorvik <support@zenlo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zenlo财务软件 - cash book for small shops")
# Lines of the long description stay under 80 characters, as Debian's control files want them.
# A line starting with a full stop would be read as a control statement.
set(CPACK_PACKAGE_DESCRIPTION "A desktop cash book with a Simplified Chinese interface: income and
expense lines with settled and outstanding parts, filters, sums and balance,
who still owes what per counterparty, month totals with a chart, printing,
export to .xls and CSV, CSV import, backups and operator accounts. The ledger
is one encrypted file; started from the application menu the program keeps it
in ~/.local/share/vadev.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VADEV_VENDOR_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Libraries come from dpkg-shlibdeps; the window system plugin, the Chinese fonts and Qt's Chinese button
# texts are loaded at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
