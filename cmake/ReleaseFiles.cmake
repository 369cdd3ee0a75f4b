# RELEASE_FILES: the files of the source tree that the install and the packages carry, from
# cmake/release-files.txt (one path a line, relative to the source folder).
set(release_list ${PROJECT_SOURCE_DIR}/cmake/release-files.txt)
file(STRINGS ${release_list} RELEASE_FILES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${release_list})
