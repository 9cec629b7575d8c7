# The sound folder beside the executable: "note/ap.mid", "rok.wav", "rko.wav".
set(PENTARO_SOUND_SOURCE_DIR ${CMAKE_SOURCE_DIR}/data/note)
pentaro_data_folder(note ${PENTARO_SOUND_SOURCE_DIR})
add_dependencies(pentaro_sound pentaro_note_files)
