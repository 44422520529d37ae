# blockdsp_add_library(<target> [STORES_AS_WRITTEN] [COMPILE_OPTIONS <opt>...])
#
# Builds one copy of the library from the sources under src/.
# STORES_AS_WRITTEN keeps the buffer kernels' stores in the order the code
# writes them (see below); the x86-64-v3 copy asks for it. Every copy has
# the same exports and hidden visibility for everything else. On ELF
# platforms the version script names the exports and the SONAME is the
# versioned libblockdsp.so.1; a Windows DLL (libblockdsp.dll) exports what
# the header marks __declspec(dllexport) while the library builds.
set(BLOCKDSP_VERSION_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../src/blockdsp.map")

# The x86-64-v3 and x86-64-v4 copies (cmake/features/21-hwcaps.cmake) exist
# only where glibc's loader chooses between copies: a shared build for
# x86-64 Linux. A build whose compiler flags take the vector instructions
# away from every object (the portable paths' test build) leaves them out.
option(BLOCKDSP_HWCAPS_COPIES
       "Build the x86-64-v3 and x86-64-v4 copies where the loader picks them"
       ON)
if(BLOCKDSP_HWCAPS_COPIES AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND
   BUILD_SHARED_LIBS AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(BLOCKDSP_HWCAPS_COPY ON)
else()
  set(BLOCKDSP_HWCAPS_COPY OFF)
endif()

function(blockdsp_add_library target)
  cmake_parse_arguments(ARG "STORES_AS_WRITTEN" "" "COMPILE_OPTIONS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/frame/*.cpp"
       "${PROJECT_SOURCE_DIR}/src/filters/*.cpp"
       "${PROJECT_SOURCE_DIR}/src/buffers/*.cpp")
  add_library(${target} ${sources})
  # The buffer kernels are loops of a few instructions that run near the
  # load and store limits, where the placement of a loop or of a short
  # call's branches in the code can cost a cycle per pass, and where they
  # land changes with any edit anywhere in the library: starting each
  # function and each loop on a 64-byte boundary makes their speed a
  # property of their own code. GCC would also turn their few-sample
  # remainder loops into calls of memset or memcpy, which cost a call and a
  # stack frame in every call of the kernel. In the x86-64-v3 copy GCC's
  # second scheduling pass goes too: it reordered the stores of an unrolled
  # pass (the second vector before the first), and with the destination off
  # alignment their split lines then cost more than stores in ascending
  # order, as written. The portable copy keeps the pass, which gains there.
  # (docs/performance.md has the figures.)
  # The sources' options are set, not appended to: every library target of
  # a directory shares them, and this runs once for each.
  file(GLOB buffer_sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/buffers/*.cpp")
  set_property(SOURCE ${buffer_sources} TARGET_DIRECTORY ${target}
    PROPERTY COMPILE_OPTIONS
      $<$<CXX_COMPILER_ID:GNU,Clang>:-falign-functions=64 -falign-loops=64>
      $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>
      $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:BLOCKDSP_STORES_AS_WRITTEN>>>:-fno-schedule-insns2>)
  # Copy and Copy with gain are the exceptions: the padding before their
  # 64-byte aligned loops runs on every call and costs short blocks more
  # than the alignment gives back.
  set_property(SOURCE "${PROJECT_SOURCE_DIR}/src/buffers/copy.cpp"
                      "${PROJECT_SOURCE_DIR}/src/buffers/copy_gain.cpp"
    TARGET_DIRECTORY ${target}
    APPEND PROPERTY COMPILE_OPTIONS
      $<$<CXX_COMPILER_ID:GNU,Clang>:-falign-loops=16>)
  # The four designs are a few double operations and five float stores.
  # Where a copy has AVX, GCC gathers four of the stores into one 256-bit
  # conversion, which costs the call a stack frame realigned to 32 bytes and
  # a vzeroupper, more than the conversions it saves; with 128-bit vectors
  # it keeps the shape of the baseline copy's code.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    file(GLOB design_sources CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/src/filters/init_*.cpp")
    set_property(SOURCE ${design_sources} TARGET_DIRECTORY ${target}
      PROPERTY COMPILE_OPTIONS
        $<$<CXX_COMPILER_ID:GNU,Clang>:-mprefer-vector-width=128>)
  endif()
  target_include_directories(${target}
    PUBLIC "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>"
           "$<INSTALL_INTERFACE:include>"
    PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${target} PRIVATE ${ARG_COMPILE_OPTIONS})
  if(ARG_STORES_AS_WRITTEN)
    set_target_properties(${target} PROPERTIES BLOCKDSP_STORES_AS_WRITTEN ON)
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME blockdsp
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    # The header's export marks for Windows: dllexport here, dllimport in
    # the library's users.
    target_compile_definitions(${target} PRIVATE BLOCKDSP_BUILDING_DLL)
  elseif(WIN32)
    # A static library on Windows: users neither import nor export.
    target_compile_definitions(${target} PUBLIC BLOCKDSP_STATIC)
  endif()
  if(type STREQUAL "SHARED_LIBRARY" AND NOT WIN32)
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${BLOCKDSP_VERSION_SCRIPT}"
      "LINKER:--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY
      LINK_DEPENDS "${BLOCKDSP_VERSION_SCRIPT}")
  endif()
endfunction()
