# `cmake --install BUILD --prefix PREFIX` (or `make install PREFIX=...`): modhost, the two module
# libraries where modhost finds them, the example patches and the guides.
install(TARGETS modhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tapedeck bandstack LIBRARY DESTINATION ${MODULE_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo-loop.wav DESTINATION ${EXAMPLES_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${EXAMPLES_INSTALL_DIR} FILES_MATCHING PATTERN "*.toml")
install(FILES ${PROJECT_SOURCE_DIR}/docs/tapedeck.md ${PROJECT_SOURCE_DIR}/docs/bandstack.md
              ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.svg")
if(WIN32)
  set(quickstart quickstart-windows.md)
else()
  set(quickstart quickstart-linux.md)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/${quickstart} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME QUICKSTART.md)
