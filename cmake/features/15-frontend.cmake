# The code blockdsp-filter and the plugins share (tools/frontend), built
# for both and for their tests.
add_subdirectory("${PROJECT_SOURCE_DIR}/tools/frontend"
                 "${PROJECT_BINARY_DIR}/tools/frontend")
