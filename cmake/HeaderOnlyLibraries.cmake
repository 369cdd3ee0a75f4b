# CLI11 and toml++ are header-only Debian packages under /usr/include. The cross compiler must not
# search /usr/include (it holds the build machine's C library), so their folders are copied into
# the build tree and used from there by both flavours.
set(header_only_root ${CMAKE_BINARY_DIR}/header-only)
foreach(dir CLI toml++)
  find_path(${dir}_root NAMES ${dir} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY ${${dir}_root}/${dir} DESTINATION ${header_only_root})
endforeach()

add_library(cli11 INTERFACE)
target_include_directories(cli11 SYSTEM INTERFACE ${header_only_root})
add_library(tomlplusplus INTERFACE)
target_include_directories(tomlplusplus SYSTEM INTERFACE ${header_only_root})
