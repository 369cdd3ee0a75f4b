# One set of flags for every target of the project.
#
# Both flavours compute with SSE2 so that they give the same bits: the win32 flavour is told so
# explicitly, x86-64 has it by default. No contraction into fused multiply-add and no fast-math
# anywhere: the equalizer's precision rule fixes the rounding of every stored value.
add_compile_options(-Wall -Wextra -Werror=return-type -ffp-contract=off -fno-fast-math)

if(WIN32)
  add_compile_options(-msse2 -mfpmath=sse)
  # Only Windows system DLLs at run time: no libgcc, libstdc++ or winpthread DLL beside ours.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# The fuzz build instruments every object for libFuzzer's coverage; the fuzz target links libFuzzer.
# NDEBUG as in the release builds: the TOML library's debug assertions fail on malformed patches
# that its release build refuses with a message (fuzz/findings-to-fix/patches/).
if(MODULES_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(NDEBUG)
endif()

if(MODULES_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# A loadable module: no "lib" prefix, everything hidden but the exports named in its .def file
# (Windows) or the same names in a version script generated from it (elsewhere).
function(add_plugin_module name def_file)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                                           C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_sources(${name} PRIVATE ${def_file})
  else()
    file(STRINGS ${def_file} def_lines)
    set(exports "")
    foreach(line IN LISTS def_lines)
      if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        string(APPEND exports "${CMAKE_MATCH_1}; ")
      endif()
    endforeach()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    file(WRITE ${script} "{ global: ${exports}local: *; };\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${script})
    # clang leaves the sanitizer runtime out of shared objects: the program that loads a module
    # (the fuzz targets) supplies it, so only there may a module keep undefined symbols.
    if(NOT (MODULES_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
