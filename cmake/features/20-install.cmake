# Install rules: the header, the library (with its SONAME links when shared),
# a relocatable CMake package giving blockdsp::blockdsp, and blockdsp.pc.
#
# Components: `runtime` holds only what a program needs at run time (the
# versioned shared objects); `development` holds what building against the
# library needs (header, unversioned link or static archive, CMake and
# pkg-config files).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(BLOCKDSP_INSTALL "Generate the install rules of blockdsp"
       ${PROJECT_IS_TOP_LEVEL})
if(NOT BLOCKDSP_INSTALL)
  return()
endif()

set(BLOCKDSP_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/blockdsp")
set(BLOCKDSP_PKGCONFIG_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

install(TARGETS blockdsp
  EXPORT blockdspTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
          COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
          COMPONENT development
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
          COMPONENT runtime)
install(FILES "${PROJECT_SOURCE_DIR}/include/blockdsp.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  COMPONENT development)

# CMake package: find_package(blockdsp 1.0 CONFIG REQUIRED).
install(EXPORT blockdspTargets
  NAMESPACE blockdsp::
  DESTINATION "${BLOCKDSP_CMAKE_INSTALL_DIR}"
  COMPONENT development)
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/../package/blockdspConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/package/blockdspConfig.cmake"
  INSTALL_DESTINATION "${BLOCKDSP_CMAKE_INSTALL_DIR}")
# 1.x releases keep the interface of 1.0; 2.0 would not.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/package/blockdspConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/package/blockdspConfig.cmake"
              "${PROJECT_BINARY_DIR}/package/blockdspConfigVersion.cmake"
  DESTINATION "${BLOCKDSP_CMAKE_INSTALL_DIR}"
  COMPONENT development)

# pkg-config file. Its prefix is written when the install runs, so that
# `cmake --install build --prefix DIR` and the Debian package (prefix /usr)
# each get their own literal paths: pkg-config then recognises /usr/include
# as a system directory and leaves it out of --cflags.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(BLOCKDSP_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(BLOCKDSP_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
get_target_property(blockdsp_type blockdsp TYPE)
if(blockdsp_type STREQUAL "STATIC_LIBRARY")
  # The archive leaves the C++ runtime and libm to the final link.
  set(BLOCKDSP_PC_LIBS_PRIVATE "Libs.private: -lstdc++ -lm")
else()
  set(BLOCKDSP_PC_LIBS_PRIVATE "")
endif()
set(BLOCKDSP_PC_PREFIX "@BLOCKDSP_PC_PREFIX@")  # filled in at install time
configure_file("${CMAKE_CURRENT_LIST_DIR}/../package/blockdsp.pc.in"
               "${PROJECT_BINARY_DIR}/package/blockdsp.pc.in" @ONLY)
install(CODE "
  get_filename_component(BLOCKDSP_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file(\"${PROJECT_BINARY_DIR}/package/blockdsp.pc.in\"
                 \"${PROJECT_BINARY_DIR}/package/pkgconfig/blockdsp.pc\" @ONLY)
" COMPONENT development)
install(FILES "${PROJECT_BINARY_DIR}/package/pkgconfig/blockdsp.pc"
  DESTINATION "${BLOCKDSP_PKGCONFIG_INSTALL_DIR}"
  COMPONENT development)

# The Python module (python/blockdsp), in a component `python` that only an
# explicit `--component python` (and the python3-blockdsp package) installs:
# its folder is Debian's for the system's Python 3 unless
# BLOCKDSP_PYTHON_INSTALL_DIR says otherwise. It loads the shared library
# through the dynamic loader, so there is nothing to install for a static
# build.
get_target_property(blockdsp_type blockdsp TYPE)
if(blockdsp_type STREQUAL "SHARED_LIBRARY" AND NOT WIN32 AND
   EXISTS "${PROJECT_SOURCE_DIR}/python/blockdsp/__init__.py")
  set(BLOCKDSP_PYTHON_INSTALL_DIR "lib/python3/dist-packages" CACHE STRING
      "Folder (under the prefix) the python component installs blockdsp in")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/python/blockdsp"
    DESTINATION "${BLOCKDSP_PYTHON_INSTALL_DIR}"
    COMPONENT python EXCLUDE_FROM_ALL
    FILES_MATCHING PATTERN "*.py"
    PATTERN "__pycache__" EXCLUDE)
  # The module's optional compiled loop (blockdsp/_loop.cpp), which it
  # loads through ctypes from beside its files as _loop.so: a plain shared
  # object without a Python entry point, so one build serves every Python
  # 3 version. It links nothing but libc (named even with --as-needed, as
  # every ELF object that runs on libc should).
  if(EXISTS "${PROJECT_SOURCE_DIR}/python/blockdsp/_loop.cpp")
    add_library(blockdsp_python_module_loop MODULE
      "${PROJECT_SOURCE_DIR}/python/blockdsp/_loop.cpp")
    set_target_properties(blockdsp_python_module_loop PROPERTIES
      PREFIX "" OUTPUT_NAME _loop SUFFIX .so
      CXX_VISIBILITY_PRESET hidden
      LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/python-module")
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      target_link_options(blockdsp_python_module_loop PRIVATE
        "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
    endif()
    install(TARGETS blockdsp_python_module_loop
      LIBRARY DESTINATION "${BLOCKDSP_PYTHON_INSTALL_DIR}/blockdsp"
      COMPONENT python EXCLUDE_FROM_ALL)
  endif()
  set(BLOCKDSP_PYTHON_PACKAGE ON)
endif()
