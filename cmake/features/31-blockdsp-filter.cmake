# blockdsp-filter, the command-line tool that filters sound files; built only
# when libsndfile is found.
include("${CMAKE_CURRENT_LIST_DIR}/../BlockdspSndfile.cmake")
if(BLOCKDSP_FILTER_TOOL)
  if(TARGET PkgConfig::SNDFILE)
    add_subdirectory("${PROJECT_SOURCE_DIR}/tools/blockdsp-filter"
                     "${PROJECT_BINARY_DIR}/tools/blockdsp-filter")
  else()
    message(STATUS "libsndfile not found: blockdsp-filter is not built")
  endif()
endif()
