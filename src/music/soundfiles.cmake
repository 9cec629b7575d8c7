# The sound folder beside the executable: "note/ap.mid", "rok.wav", "rko.wav".
set(PENTARO_SOUND_SOURCE_DIR ${CMAKE_SOURCE_DIR}/src/resources/note)
file(GLOB PENTARO_SOUND_FILES CONFIGURE_DEPENDS ${PENTARO_SOUND_SOURCE_DIR}/*)
set(PENTARO_SOUND_OUTPUTS)
foreach(source ${PENTARO_SOUND_FILES})
  get_filename_component(name ${source} NAME)
  set(output ${PENTARO_OUTPUT_DIR}/note/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PENTARO_OUTPUT_DIR}/note
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND PENTARO_SOUND_OUTPUTS ${output})
endforeach()
add_custom_target(pentaro_sounds ALL DEPENDS ${PENTARO_SOUND_OUTPUTS})
add_dependencies(pentaro_music pentaro_sounds)
