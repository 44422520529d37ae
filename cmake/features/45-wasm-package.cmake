# The npm package blockdsp (js/package/) in a WebAssembly build: the
# library's module blockdsp.wasm, linked from the library and the plain C
# names of js/module/exports.cpp, with no imports at all (no JavaScript
# runtime of Emscripten's: the package's own loader instantiates it, in
# Node, a page or an AudioWorklet alike), beside the package's sources and
# the project's LICENSE in <build>/npm/blockdsp, ready for `npm pack`. Its
# memory is fixed (1 MiB): views of it never go stale, which the
# AudioWorklet relies on.
if(NOT EMSCRIPTEN)
  return()
endif()

set(blockdsp_npm_dir "${PROJECT_BINARY_DIR}/npm/blockdsp")
add_executable(blockdsp_wasm_module "${PROJECT_SOURCE_DIR}/js/module/exports.cpp")
target_link_libraries(blockdsp_wasm_module PRIVATE blockdsp)
set_target_properties(blockdsp_wasm_module PROPERTIES
  OUTPUT_NAME blockdsp
  SUFFIX ".wasm"
  RUNTIME_OUTPUT_DIRECTORY "${blockdsp_npm_dir}")
target_link_options(blockdsp_wasm_module PRIVATE
  -mbulk-memory --no-entry -sSTANDALONE_WASM -sINITIAL_MEMORY=1048576
  -sTOTAL_STACK=65536 -sALLOW_MEMORY_GROWTH=0 -sEXPORTED_FUNCTIONS=_malloc,_free)

file(GLOB blockdsp_npm_sources CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/js/package/*")
set(blockdsp_npm_copies "")
foreach(source IN LISTS blockdsp_npm_sources)
  get_filename_component(name "${source}" NAME)
  add_custom_command(OUTPUT "${blockdsp_npm_dir}/${name}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${blockdsp_npm_dir}/${name}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND blockdsp_npm_copies "${blockdsp_npm_dir}/${name}")
endforeach()
# The project's licence goes into the package, as its package.json says.
add_custom_command(OUTPUT "${blockdsp_npm_dir}/LICENSE"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/LICENSE"
          "${blockdsp_npm_dir}/LICENSE"
  DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE" VERBATIM)
list(APPEND blockdsp_npm_copies "${blockdsp_npm_dir}/LICENSE")
add_custom_target(blockdsp_npm ALL DEPENDS ${blockdsp_npm_copies}
                  blockdsp_wasm_module)

# The filter designer page (web/) with the package beside it, in
# <build>/web: static files for any local static server.
set(blockdsp_web_dir "${PROJECT_BINARY_DIR}/web")
file(GLOB blockdsp_web_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/web/*")
set(blockdsp_web_copies "")
foreach(source IN LISTS blockdsp_web_sources)
  get_filename_component(name "${source}" NAME)
  add_custom_command(OUTPUT "${blockdsp_web_dir}/${name}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${blockdsp_web_dir}/${name}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND blockdsp_web_copies "${blockdsp_web_dir}/${name}")
endforeach()
add_custom_command(OUTPUT "${blockdsp_web_dir}/blockdsp/index.js"
  COMMAND "${CMAKE_COMMAND}" -E copy_directory "${blockdsp_npm_dir}"
          "${blockdsp_web_dir}/blockdsp"
  DEPENDS ${blockdsp_npm_copies} blockdsp_wasm_module VERBATIM)
add_custom_target(blockdsp_web ALL DEPENDS ${blockdsp_web_copies}
                  "${blockdsp_web_dir}/blockdsp/index.js")
add_dependencies(blockdsp_web blockdsp_npm)
