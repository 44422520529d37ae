# libsndfile for blockdsp-filter and its tests, found through pkg-config.
# Included by both (the tests folder is configured first); it defines the
# imported target PkgConfig::SNDFILE when the library is installed.
option(BLOCKDSP_FILTER_TOOL "Build blockdsp-filter when libsndfile is found"
       ${PROJECT_IS_TOP_LEVEL})

if(BLOCKDSP_FILTER_TOOL AND NOT TARGET PkgConfig::SNDFILE)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(SNDFILE QUIET IMPORTED_TARGET GLOBAL sndfile)
  endif()
endif()
