# blockdsp_add_library(<target> [COMPILE_OPTIONS <opt>...])
#
# Builds one copy of the library from the sources under src/. Every copy has
# the same exports (the version script), hidden visibility for everything
# else and the versioned SONAME libblockdsp.so.1.
set(BLOCKDSP_VERSION_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../src/blockdsp.map")

function(blockdsp_add_library target)
  cmake_parse_arguments(ARG "" "" "COMPILE_OPTIONS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/frame/*.cpp"
       "${PROJECT_SOURCE_DIR}/src/filters/*.cpp"
       "${PROJECT_SOURCE_DIR}/src/buffers/*.cpp")
  add_library(${target} ${sources})
  target_include_directories(${target}
    PUBLIC "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>"
           "$<INSTALL_INTERFACE:include>"
    PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${ARG_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME blockdsp
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${BLOCKDSP_VERSION_SCRIPT}"
      "LINKER:--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY
      LINK_DEPENDS "${BLOCKDSP_VERSION_SCRIPT}")
  endif()
endfunction()
