# `cmake --install` puts the program where a shell finds it, and its desktop entry, icons and
# AppStream metainfo where desktop menus and software centres look. The packaged program is one
# file; an unpackaged one needs its word lists in its own folder, so it goes to a folder of its
# own with a command link to it.
include(GNUInstallDirs)

if(QM_PACKAGED)
    install(TARGETS quillmere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} BUNDLE DESTINATION .)
else()
    set(qm_program_dir ${CMAKE_INSTALL_LIBEXECDIR}/quillmere)
    install(TARGETS quillmere RUNTIME DESTINATION ${qm_program_dir} BUNDLE DESTINATION .)
    install(FILES txt_files/names.txt txt_files/positions.txt DESTINATION ${qm_program_dir})
    file(RELATIVE_PATH qm_link_target /${CMAKE_INSTALL_BINDIR} /${qm_program_dir}/quillmere)
    install(CODE "
        set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillmere\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(REMOVE \"\${link}\")
        file(CREATE_LINK \"${qm_link_target}\" \"\${link}\" SYMBOLIC)
        message(STATUS \"Installing: \${link} -> ${qm_link_target}\")")
endif()

install(FILES packaging/org.quillmere.quillmere.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/quillmere.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNG icons are rendered at build time; cmake/icons.cmake installs them beside the SVG.
install(FILES packaging/org.quillmere.quillmere.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
