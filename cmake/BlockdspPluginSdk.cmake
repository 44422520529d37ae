# The plugin SDK headers, for plugins/ and its tests (the tests folder is
# configured first, so both include this). Sets BLOCKDSP_LADSPA_FOUND and
# BLOCKDSP_LV2_FOUND; a format whose headers are missing is not built. A
# cross build builds neither: the LV2 Turtle files are written by a program
# built for the target.
option(BLOCKDSP_PLUGINS "Build the LADSPA and LV2 plugins when their SDK headers are found"
       ${PROJECT_IS_TOP_LEVEL})

set(BLOCKDSP_LADSPA_FOUND OFF)
set(BLOCKDSP_LV2_FOUND OFF)
get_target_property(blockdsp_plugin_library_type blockdsp TYPE)
if(BLOCKDSP_PLUGINS AND NOT CMAKE_CROSSCOMPILING
   AND blockdsp_plugin_library_type STREQUAL "SHARED_LIBRARY")
  find_path(BLOCKDSP_LADSPA_INCLUDE_DIR ladspa.h)
  find_path(BLOCKDSP_LV2_INCLUDE_DIR lv2/core/lv2.h)
  if(BLOCKDSP_LADSPA_INCLUDE_DIR)
    set(BLOCKDSP_LADSPA_FOUND ON)
  endif()
  if(BLOCKDSP_LV2_INCLUDE_DIR)
    set(BLOCKDSP_LV2_FOUND ON)
  endif()
endif()
