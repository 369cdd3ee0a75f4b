# Where `cmake --install` puts things under its prefix: the program in bin/, the module libraries
# in a folder of their own under lib/ (where modhost looks for them, relative to itself), the
# examples and the guides under share/.
include(GNUInstallDirs)
set(MODULE_INSTALL_DIR lib/${PROJECT_NAME})
set(MODULE_INSTALL_FULL_DIR ${CMAKE_INSTALL_PREFIX}/${MODULE_INSTALL_DIR})
set(EXAMPLES_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/examples)
