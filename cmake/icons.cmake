# The program's icon: packaging/quillmere.svg, and PNGs rendered from it at the sizes desktops
# ask for. The PNGs are carried in the program (:/quillmere/icons/<size>.png) for its windows,
# and installed with the SVG under share/icons/hicolor/.
find_program(QM_RSVG_CONVERT rsvg-convert REQUIRED)
set(qm_icon_svg ${PROJECT_SOURCE_DIR}/packaging/quillmere.svg)
set(qm_icon_sizes 16 22 24 32 48 64 128 256)
set(qm_icon_pngs)
foreach(size ${qm_icon_sizes})
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/quillmere.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${QM_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${qm_icon_svg}
        DEPENDS ${qm_icon_svg}
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
    set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS ${size}.png)
    list(APPEND qm_icon_pngs ${png})
endforeach()
qt_add_resources(quillmere_gui_shell quillmere_icons PREFIX /quillmere/icons FILES ${qm_icon_pngs})

include(GNUInstallDirs)
foreach(size ${qm_icon_sizes})
    install(FILES ${PROJECT_BINARY_DIR}/icons/${size}x${size}/quillmere.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
