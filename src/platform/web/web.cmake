# The browser build, included by the top-level CMakeLists.txt under emcmake after the engine and
# game libraries. It makes, in the build directory:
#   index.html       our page (web/index.html)
#   stairfall.js     the loader and glue emscripten writes
#   stairfall.wasm   the game
#   stairfall.data   the effects and the font, preloaded into /assets of the in-memory file system
#
# The page makes its sprites and its music itself, with the generators the desktop's tools run
# (src/gen/, src/platform/web/PageAssets.cpp); what it downloads is code, the effects and the
# font. Those come from a desktop build (its sfxgen encodes the effects, the font is subset
# there): point STAIRFALL_HOST_ASSETS at its assets folder (`make web` does).

set(STAIRFALL_HOST_ASSETS "" CACHE PATH "The assets folder of a desktop build (<build>/assets)")
if(NOT IS_DIRECTORY "${STAIRFALL_HOST_ASSETS}/sprites" OR NOT IS_DIRECTORY "${STAIRFALL_HOST_ASSETS}/Sound")
  message(FATAL_ERROR "The browser build packages the assets of a desktop build: configure with "
                      "-DSTAIRFALL_HOST_ASSETS=<desktop build>/assets after building its 'assets' target "
                      "(make web does both). '${STAIRFALL_HOST_ASSETS}' has no sprites/ and Sound/.")
endif()

# The page's backend on the two SDL layers the desktop's window uses too (sf_window, sf_renderer,
# built from their folders in CMakeLists.txt); the desktop's own backend stays on the desktop.
file(GLOB WEB_BACKEND_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
add_library(sf_web_backend STATIC ${WEB_BACKEND_SRC})
target_link_libraries(sf_web_backend PUBLIC sf_window sf_renderer sf_engine sf_gen PRIVATE PkgConfig::SDL2)

# The automation commands; the page hands them over one line at a time (no stdin here).
file(GLOB WEB_APP_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
list(FILTER WEB_APP_SRC EXCLUDE REGEX "/main(_web)?\\.cpp$")
add_library(sf_web_automation STATIC src/automation/Automation.cpp src/automation/ObjectQuery.cpp ${WEB_APP_SRC})
target_link_libraries(sf_web_automation PUBLIC sf_game)

add_executable(stairfall src/app/main_web.cpp)
set_target_properties(stairfall PROPERTIES SUFFIX ".js")
target_link_libraries(stairfall PRIVATE sf_web_automation sf_game sf_web_backend PkgConfig::SDL2 box2d::box2d)
sf_web_link_options(stairfall)
target_link_options(stairfall PRIVATE
  -lidbfs.js
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_stairfall_command,_stairfall_storage_ready,_stairfall_storage_failing,_stairfall_storage_took_over,_stairfall_storage_kept,_stairfall_page_hidden,_stairfall_page_sideways,_stairfall_made_digests
  -sEXPORTED_RUNTIME_METHODS=cwrap,FS
  -sINITIAL_MEMORY=64MB
  # The page makes the WebGL context; SDL finds the canvas as Module.canvas.
  -sENVIRONMENT=web
  # Only the effects, the character's clips and the font: the sprites and the music are made
  # in the page.
  "SHELL:--preload-file ${STAIRFALL_HOST_ASSETS}/fonts@/assets/fonts"
  "SHELL:--preload-file ${STAIRFALL_HOST_ASSETS}/Sound/SE@/assets/Sound/SE"
  "SHELL:--preload-file ${STAIRFALL_HOST_ASSETS}/Sound/Player@/assets/Sound/Player"
  "SHELL:--exclude-file *.stamp" "SHELL:--exclude-file *.wav")
# Relink when the desktop build made new sounds (its tool touches this stamp; the font is
# written anew when its subset changes).
set_property(TARGET stairfall APPEND PROPERTY LINK_DEPENDS
  ${STAIRFALL_HOST_ASSETS}/Sound/.stamp ${STAIRFALL_HOST_ASSETS}/fonts/DejaVuSans-Bold.ttf)

# The page beside the script, told the size of the wasm for its loading bar (a compressed
# download does not say how many bytes it unpacks to) and the content-hashed names of the
# script, wasm and data it loads (web/page.cmake; page-files.txt lists them).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/page-files.txt
  COMMAND ${CMAKE_COMMAND} -DPAGE_IN=${CMAKE_SOURCE_DIR}/web/index.html -DDIR=$<TARGET_FILE_DIR:stairfall>
          -P ${CMAKE_SOURCE_DIR}/web/page.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.cmake stairfall
  COMMENT "Writing the page")
# The game's icon as the page's icon.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${STAIRFALL_HOST_ASSETS}/sprites/icon.png ${CMAKE_BINARY_DIR}/icon.png
  DEPENDS ${STAIRFALL_HOST_ASSETS}/sprites/.stamp COMMENT "Copying the page's icon")
# The page's update notice, beside it (listed for the offline copy).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/update.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/update.js ${CMAKE_BINARY_DIR}/update.js
  DEPENDS ${CMAKE_SOURCE_DIR}/web/update.js COMMENT "Copying the page's update notice")
# The font's licence, which goes wherever the font goes (the font itself keeps it too).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/font-license.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/font-license.txt ${CMAKE_BINARY_DIR}/font-license.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/web/font-license.txt COMMENT "Copying the font's licence")
add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/icon.png
  ${CMAKE_BINARY_DIR}/update.js ${CMAKE_BINARY_DIR}/font-license.txt)

# A bare SDL program linked the same way, the yardstick for the page's start-up time.
add_executable(bare_sdl tests/web/bare.cpp)
set_target_properties(bare_sdl PROPERTIES SUFFIX ".js")
target_link_libraries(bare_sdl PRIVATE PkgConfig::SDL2)
sf_web_link_options(bare_sdl)
target_link_options(bare_sdl PRIVATE -sENVIRONMENT=web)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bare.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tests/web/bare.html ${CMAKE_BINARY_DIR}/bare.html
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/bare.html COMMENT "Copying the bare page")
add_custom_target(bare_page ALL DEPENDS ${CMAKE_BINARY_DIR}/bare.html)

# Installable and offline: the web app manifest with the application's icons (drawn by the
# desktop build's sprite generator beside its assets), and the service worker that caches the
# page's files, named by their content hash (web/offline.cmake).
get_filename_component(_sf_host_build "${STAIRFALL_HOST_ASSETS}" DIRECTORY)
set(STAIRFALL_HOST_ICONS "${_sf_host_build}/icons" CACHE PATH "The icons folder of a desktop build (<build>/icons)")
set(_sf_offline_outputs ${CMAKE_BINARY_DIR}/manifest.webmanifest)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest
  DEPENDS ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest COMMENT "Copying the web app manifest")
foreach(size 192 512)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon-${size}.png
    COMMAND ${CMAKE_COMMAND} -E copy ${STAIRFALL_HOST_ICONS}/icon-${size}.png ${CMAKE_BINARY_DIR}/icon-${size}.png
    DEPENDS ${STAIRFALL_HOST_ICONS}/.stamp COMMENT "Copying the ${size} px icon")
  list(APPEND _sf_offline_outputs ${CMAKE_BINARY_DIR}/icon-${size}.png)
endforeach()
# The worker keeps what the page plays from; the 512 px icon is only for installing, which the
# browser fetches for itself (caching it would add 52 KB to every first visit).
# The script, wasm and data are there under their hashed names (page-files.txt).
set(_sf_page_files index.html update.js manifest.webmanifest icon.png icon-192.png)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSW_IN=${CMAKE_SOURCE_DIR}/web/sw.js -DSW_OUT=${CMAKE_BINARY_DIR}/sw.js
          -DDIR=${CMAKE_BINARY_DIR} "-DFILES=${_sf_page_files}" -DHASHED=${CMAKE_BINARY_DIR}/page-files.txt
          -P ${CMAKE_SOURCE_DIR}/web/offline.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/offline.cmake web_page stairfall ${_sf_offline_outputs}
          ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/page-files.txt ${CMAKE_BINARY_DIR}/icon.png
          ${CMAKE_BINARY_DIR}/update.js
  COMMENT "Writing the service worker" VERBATIM)
add_custom_target(web_offline ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
