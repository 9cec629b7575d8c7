# Installs the build into PREFIX and checks that an installed copy has what it needs
# where it looks for it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file
    bin/pentaro
    share/pentaro/note/ap.mid share/pentaro/note/rok.wav share/pentaro/note/rko.wav
    share/pentaro/help/indice.html share/pentaro/help/lettura.html share/pentaro/help/metronomo.html
    share/applications/pentaro.desktop share/metainfo/pentaro.metainfo.xml
    share/icons/hicolor/scalable/apps/pentaro.svg)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "missing after install: ${file}")
  endif()
endforeach()
file(GLOB stray ${PREFIX}/bin/*)
list(LENGTH stray count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "bin holds more than the program: ${stray}")
endif()
