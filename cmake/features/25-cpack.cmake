# Debian packages from the install components: `cpack -G DEB` in the build
# directory writes libblockdsp1 (component runtime: every versioned shared
# object) and libblockdsp-dev (component development).
if(NOT PROJECT_IS_TOP_LEVEL OR NOT BLOCKDSP_INSTALL)
  return()
endif()

set(CPACK_PACKAGE_NAME blockdsp)
set(CPACK_PACKAGE_VENDOR "blockdsp developers")
set(CPACK_PACKAGE_CONTACT "blockdsp developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Each package's description below starts with its own synopsis line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Install with DESTDIR so that CMAKE_INSTALL_PREFIX is /usr while the
# package is staged: blockdsp.pc takes its prefix from it.
set(CPACK_SET_DESTDIR ON)

set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# libblockdsp-dev depends on libblockdsp1 of exactly the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libblockdsp${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "real-time audio primitives (shared library)
Butterworth biquad filters designed from hertz and run in place over mono
and interleaved stereo float buffers, element-wise buffer arithmetic and
stereo mixing.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libblockdsp-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "real-time audio primitives (development files)
The header, the link library, the CMake package (find_package(blockdsp))
and the pkg-config file (blockdsp.pc) of libblockdsp.")

# The runtime's dependencies on libc and libstdc++ come from dpkg-shlibdeps
# where it is installed (package dpkg-dev); the shlibs file it generates
# lets other packages depend on this one the same way.
find_program(BLOCKDSP_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(BLOCKDSP_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

include(CPack)
