# Link targets of the browser build's libraries, which scripts/web-setup.sh builds with
# emscripten into a prefix outside the clone. Configure with
#
#   emcmake cmake -DCMAKE_PREFIX_PATH=<prefix> -DCMAKE_FIND_ROOT_PATH=<prefix> ...
#
# (<prefix> is what `scripts/web-setup.sh --print-prefix` prints) and include this file. It
# defines
#   PkgConfig::SDL2   SDL2 with SDL2_ttf (and FreeType), SDL2_image and SDL2_mixer, under the
#                     name the desktop build gets from pkg-config, so the rest of the build is
#                     the same for both;
#   box2d::box2d      from Box2D's own package config, as on the desktop;
#   sf_web_link_options(<target>)  the compile and link options a browser executable needs.

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "web-deps.cmake is for the emscripten build (configure with emcmake)")
endif()

# SDL2_image's package config asks for libpng's and libjpeg's targets even though its stb
# backend decodes PNG here and neither library is linked; empty stand-ins satisfy it.
foreach(_sf_target PNG::PNG JPEG::JPEG)
  if(NOT TARGET ${_sf_target})
    add_library(${_sf_target} INTERFACE IMPORTED)
  endif()
endforeach()

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)

if(NOT TARGET PkgConfig::SDL2)
  add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
  # The SDL2_ttf and SDL2_mixer targets do not pull in SDL2 itself: it comes last.
  target_link_libraries(PkgConfig::SDL2 INTERFACE
    SDL2_ttf::SDL2_ttf-static SDL2_image::SDL2_image-static SDL2_mixer::SDL2_mixer-static
    SDL2::SDL2-static)
  get_target_property(_sf_sdl_includes SDL2::SDL2-static INTERFACE_INCLUDE_DIRECTORIES)
  # <SDL.h> as the desktop's pkg-config flags give it (include/SDL2 on the path).
  target_include_directories(PkgConfig::SDL2 INTERFACE ${_sf_sdl_includes})
endif()

# SDL's audio calls two JavaScript library functions that emscripten leaves out unless asked.
# Their names start with '$', which Ninja mangles on a command line, so they go through a
# response file.
set(SF_WEB_LINK_RSP "${CMAKE_BINARY_DIR}/web-link-options.rsp" CACHE INTERNAL "")
file(WRITE "${SF_WEB_LINK_RSP}"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n")

function(sf_web_link_options target)
  # Exceptions must be on alike in every object and at the link.
  target_compile_options(${target} PRIVATE -fexceptions)
  # SDL's OpenGL ES renderer uses no WebGL extension: turning every one on (emscripten's default)
  # costs the start some 20 ms on a software WebGL.
  target_link_options(${target} PRIVATE -fexceptions "@${SF_WEB_LINK_RSP}" -sALLOW_MEMORY_GROWTH=1
                      -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0)
  # Debian's HTML minifier crashes on .html output at -O1 and above; either write .js and a page
  # of our own around it, or link the .html with -sMINIFY_HTML=0.
  get_target_property(_suffix ${target} SUFFIX)
  if(_suffix STREQUAL ".html")
    target_link_options(${target} PRIVATE -sMINIFY_HTML=0)
  endif()
endfunction()
