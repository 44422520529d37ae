# WebAssembly with Debian's Emscripten (package emscripten), for example:
#
#   cmake -S . -B build/wasm -G Ninja \
#     --toolchain cmake/toolchains/wasm32-emscripten.cmake
#
# Emscripten's own platform file does the work; this one finds it beside
# em++ and adds what this project's build needs:
#  - the library as a static archive (WebAssembly has no shared library of
#    the kind the other builds make);
#  - SIMD128 code unless BLOCKDSP_WASM_SIMD is OFF (the buffer kernels' 4-lane
#    backend; the portable one without), with the compiler's own
#    __wasm_simd128__ choosing it, and bulk memory operations (both are in
#    every current browser and in Node 16 and later);
#  - programs built for Node, run under node by ctest; their runtime
#    compiles its .wasm at start-up, read from the file system (the
#    asynchronous way would go through fetch, which Node 18 and later have
#    but which cannot read a file path);
#  - NODE_PATH for Emscripten's JavaScript optimizer, which Debian packages
#    separately (node-acorn, in /usr/share/nodejs).
find_program(BLOCKDSP_EMXX em++ REQUIRED)
get_filename_component(blockdsp_emxx_real "${BLOCKDSP_EMXX}" REALPATH)
get_filename_component(blockdsp_emscripten_root "${blockdsp_emxx_real}"
                       DIRECTORY)
if(NOT EXISTS "${blockdsp_emscripten_root}/emranlib.py")
  # Debian's /usr/bin/em++ is a wrapper script beside the real tools.
  set(blockdsp_emscripten_root "/usr/share/emscripten")
endif()
set(EMSCRIPTEN_ROOT_PATH "${blockdsp_emscripten_root}" CACHE PATH
    "Emscripten's installation")
include("${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")

set(BUILD_SHARED_LIBS OFF CACHE BOOL "WebAssembly: static library only")
option(BLOCKDSP_WASM_SIMD "Build WebAssembly SIMD128 code" ON)
# Bulk memory makes memset and memcpy single instructions (memory.fill,
# memory.copy) that the engine runs natively; without it Emscripten's
# memset is a loop of word stores and its memcpy calls out to JavaScript
# for large blocks, both slower (docs/browser.md has the figures).
set(CMAKE_CXX_FLAGS_INIT "-mbulk-memory")
if(BLOCKDSP_WASM_SIMD)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -msimd128")
endif()
# Programs for Node, with memory that grows (the tests' buffers).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1")

if(NOT DEFINED ENV{NODE_PATH})
  set(BLOCKDSP_NODE_PATH "/usr/share/nodejs" CACHE PATH
      "Where Node finds acorn for Emscripten's optimizer")
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;NODE_PATH=${BLOCKDSP_NODE_PATH}")
  set(CMAKE_CXX_LINKER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;NODE_PATH=${BLOCKDSP_NODE_PATH}")
endif()

# pkg-config reads only Emscripten's own packages, never the build
# machine's (libsndfile's, say, which is for Linux).
set(ENV{PKG_CONFIG_LIBDIR} "${EMSCRIPTEN_ROOT_PATH}/cache/sysroot/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
