# The LADSPA and LV2 plugins (plugins/), built when their SDK headers are
# installed (Debian ladspa-sdk, lv2-dev). Read before 90-cpack.cmake, which
# packages them as blockdsp-plugins.
include("${CMAKE_CURRENT_LIST_DIR}/../BlockdspPluginSdk.cmake")
if(BLOCKDSP_LADSPA_FOUND OR BLOCKDSP_LV2_FOUND)
  add_subdirectory("${PROJECT_SOURCE_DIR}/plugins"
                   "${PROJECT_BINARY_DIR}/plugins")
elseif(BLOCKDSP_PLUGINS)
  message(STATUS "ladspa.h and lv2/core/lv2.h not found (or not a shared "
                 "native build): the plugins are not built")
endif()

# GCC on Debian links with --as-needed, which leaves libc out of the
# plugin's needed libraries: its own code calls only the C++ runtime and
# libm, and its references to libc (__cxa_finalize, which runs its static
# destructors when a host unloads it) are weak. Every ELF object that runs
# on libc names it, so that its symbols bind to the versions it was built
# against.
if(TARGET blockdsp_plugins AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(blockdsp_plugins PRIVATE
    "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
endif()
