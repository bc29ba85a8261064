# The web build: Debian's emscripten, the program and the headless host compiled to wasm,
# plus the page's host (host/web). One build serves the page and the node command line.
#
# Exceptions: DOS function 4Ch and host errors unwind C++ stacks, so the build needs them.
# They take emscripten's JavaScript form: binaryen 108's Asyncify (which lets the page's
# host yield to the browser at a present or a key wait) aborts on wasm exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# wasm SIMD for the loops the compiler vectorises (every browser of the last years has it).
add_compile_options(-msimd128)

# One thread: the page's host and the headless host run the sound side on the main
# thread, so nothing links a thread library (which would need SharedArrayBuffer).
add_library(tidemark_no_threads INTERFACE)
add_library(Threads::Threads ALIAS tidemark_no_threads)

find_program(TIDEMARK_NODE NAMES node nodejs REQUIRED)
find_program(TIDEMARK_GZIP NAMES gzip REQUIRED)
set(TIDEMARK_NATIVE_DIR "${PROJECT_SOURCE_DIR}/build/release" CACHE PATH
    "The native release build the web tests compare with")
