# The LADSPA and LV2 plugins (plugins/), built when their SDK headers are
# installed (Debian ladspa-sdk, lv2-dev). Read before 25-cpack.cmake, which
# packages them as blockdsp-plugins.
include("${CMAKE_CURRENT_LIST_DIR}/../BlockdspPluginSdk.cmake")
if(BLOCKDSP_LADSPA_FOUND OR BLOCKDSP_LV2_FOUND)
  add_subdirectory("${PROJECT_SOURCE_DIR}/plugins"
                   "${PROJECT_BINARY_DIR}/plugins")
elseif(BLOCKDSP_PLUGINS)
  message(STATUS "ladspa.h and lv2/core/lv2.h not found (or not a shared "
                 "native build): the plugins are not built")
endif()
