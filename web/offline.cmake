# Writes the page's service worker: web/sw.js with the build's files (each with its size and
# SHA-256, which the worker checks its copies against) and a hash of their content filled in, so
# that every new build is a new worker with a cache of its own.
#   cmake -DSW_IN=web/sw.js -DSW_OUT=<build>/sw.js -DDIR=<build> -DFILES="index.html;..." \
#         [-DHASHED=<build>/page-files.txt] -P web/offline.cmake
# HASHED names more files, one a line (the script, wasm and data under their hashed names).
if(HASHED)
  file(STRINGS "${HASHED}" hashed_files)
  list(APPEND FILES ${hashed_files})
endif()
set(all "")
set(listed "")
foreach(f IN LISTS FILES)
  if(NOT EXISTS "${DIR}/${f}")
    message(FATAL_ERROR "the page's file ${DIR}/${f} is missing")
  endif()
  file(SHA256 "${DIR}/${f}" h)
  file(SIZE "${DIR}/${f}" size)
  string(APPEND all "${f} ${h}\n")
  if(listed)
    string(APPEND listed ",\n  ")
  endif()
  string(APPEND listed "{ url: '${f}', size: ${size}, sha256: '${h}' }")
endforeach()
# The worker's own template counts as well: a changed worker is a new build.
file(SHA256 "${SW_IN}" h)
string(APPEND all "sw.js ${h}\n")
string(SHA256 hash "${all}")
string(SUBSTRING "${hash}" 0 16 hash)
file(READ "${SW_IN}" sw)
string(REPLACE "@STAIRFALL_BUILD_HASH@" "${hash}" sw "${sw}")
string(REPLACE "@STAIRFALL_BUILD_FILES@" "${listed}" sw "${sw}")
file(WRITE "${SW_OUT}.tmp" "${sw}")
file(RENAME "${SW_OUT}.tmp" "${SW_OUT}")
