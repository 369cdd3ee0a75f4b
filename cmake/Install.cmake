# `cmake --install BUILD --prefix PREFIX` (or `make install PREFIX=...`): modhost, the two module
# libraries where modhost finds them, the listed files of the source tree (the examples, the
# guides and their pictures) and, natively, the HTML guides, the installed copy's quick-start,
# modhost's man page and its bash completion. The target `installable` builds what this installs
# and nothing else.
install(TARGETS modhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tapedeck bandstack LIBRARY DESTINATION ${MODULE_INSTALL_DIR})
add_custom_target(installable)
add_dependencies(installable modhost tapedeck bandstack)

foreach(file IN LISTS RELEASE_FILES)
  get_filename_component(folder "${file}" DIRECTORY)
  if(folder MATCHES "^examples")
    set(destination ${EXAMPLES_INSTALL_DIR})
  else()
    string(REGEX REPLACE "^docs/?" "" folder "${folder}")
    set(destination ${CMAKE_INSTALL_DOCDIR}/${folder})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ${destination})
endforeach()

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/quickstart-windows.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME QUICKSTART.md)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/quickstart-installed.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME QUICKSTART.md)
  install(FILES ${USER_DOCS_DIR}/tapedeck.html ${USER_DOCS_DIR}/bandstack.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  add_dependencies(installable user_docs tapedeck_lv2 bandstack_lv2)
endif()
