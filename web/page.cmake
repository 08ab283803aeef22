# Writes the page of the browser build: web/index.html with the size of the wasm filled in.
#   cmake -DPAGE_IN=web/index.html -DPAGE_OUT=<build>/index.html -DWASM=<build>/stairfall.wasm -P web/page.cmake
file(SIZE "${WASM}" wasm_bytes)
file(READ "${PAGE_IN}" page)
string(REPLACE "@STAIRFALL_WASM_BYTES@" "${wasm_bytes}" page "${page}")
file(WRITE "${PAGE_OUT}.tmp" "${page}")
file(RENAME "${PAGE_OUT}.tmp" "${PAGE_OUT}")
