include(GNUInstallDirs)

# pentaro_data_folder(NAME SOURCE_DIR): copies the files of SOURCE_DIR into the folder NAME
# beside the executable at every build, and installs them into share/pentaro/NAME, where an
# installed program looks for them. Defines the target pentaro_NAME_files.
function(pentaro_data_folder name source_dir)
  file(GLOB files CONFIGURE_DEPENDS ${source_dir}/*)
  set(outputs)
  foreach(source ${files})
    get_filename_component(file_name ${source} NAME)
    set(output ${PENTARO_OUTPUT_DIR}/${name}/${file_name})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PENTARO_OUTPUT_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(pentaro_${name}_files ALL DEPENDS ${outputs})
  install(FILES ${files} DESTINATION ${CMAKE_INSTALL_DATADIR}/pentaro/${name})
endfunction()
