# The packaged program carries its three data files under :/quillmere/data, each at the root
# under its own name; ResourceFolder unpacks them at start.
set(qm_packaged_files
    ${PROJECT_SOURCE_DIR}/database/database.db
    ${PROJECT_SOURCE_DIR}/txt_files/names.txt
    ${PROJECT_SOURCE_DIR}/txt_files/positions.txt)
foreach(file ${qm_packaged_files})
    get_filename_component(alias ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
endforeach()
qt_add_resources(quillmere quillmere_data
    PREFIX /quillmere/data
    FILES ${qm_packaged_files})
