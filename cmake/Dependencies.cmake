# Every library the project builds with, found in one place. All are Debian packages that
# scripts/install-deps.sh installs; the win32 flavour uses the header-only ones and GoogleTest only.

# CLI11 and toml++ are header-only packages under /usr/include. The cross compiler must not search
# /usr/include (it holds the build machine's C library), so their folders are copied into the build
# tree and used from there by both flavours.
set(header_only_root ${CMAKE_BINARY_DIR}/header-only)
foreach(dir CLI toml++)
  find_path(${dir}_root NAMES ${dir} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY ${${dir}_root}/${dir} DESTINATION ${header_only_root})
endforeach()

add_library(cli11 INTERFACE)
target_include_directories(cli11 SYSTEM INTERFACE ${header_only_root})
add_library(tomlplusplus INTERFACE)
target_include_directories(tomlplusplus SYSTEM INTERFACE ${header_only_root})

# libsndfile (PkgConfig::SNDFILE), natively: modhost writes its WAVE files with it, and the tests
# and benchmarks hold our reader and player against it.
# PortAudio (PkgConfig::PORTAUDIO), natively: `modhost play` plays through it, and converts with
# libsoxr (PkgConfig::SOXR) for an output that runs at another rate than the patch.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
  pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
endif()

# The LV2 headers (PkgConfig::LV2), natively: the plug-in bundles are built against them. The
# tests and the fuzz targets host the plug-ins with lilv (PkgConfig::LILV); the tests record
# real-time playback as a JACK client and drive jalv through JACK with a client of their own
# (PkgConfig::JACK).
if(NOT WIN32)
  pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)
  if(MODULES_BUILD_TESTS OR MODULES_BUILD_FUZZ)
    pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
  endif()
  if(MODULES_BUILD_TESTS)
    pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
  endif()
endif()

# GoogleTest from Debian's source package, built with the project's own flags, so that the same
# tests build natively and for win32.
if(MODULES_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# Google Benchmark (benchmark::benchmark), natively; the win32 benchmark times itself.
if(MODULES_BUILD_BENCH AND NOT WIN32)
  find_package(benchmark REQUIRED)
endif()
