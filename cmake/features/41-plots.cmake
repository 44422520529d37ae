# `cmake --build <dir> --target plots` redraws docs/*.png with
# tools/plot_response.py and tools/plot_accuracy.py, measuring the library
# just built.
get_target_property(blockdsp_type blockdsp TYPE)
if(PROJECT_IS_TOP_LEVEL AND blockdsp_type STREQUAL "SHARED_LIBRARY")
  include("${CMAKE_CURRENT_LIST_DIR}/../BlockdspPython.cmake")
  if(BLOCKDSP_PYTHON)
    add_custom_target(plots
      COMMAND "${CMAKE_COMMAND}" -E env
              "BLOCKDSP_LIBRARY=$<TARGET_FILE:blockdsp>"
              "${BLOCKDSP_PYTHON}"
              "${PROJECT_SOURCE_DIR}/tools/plot_response.py"
              --output "${PROJECT_SOURCE_DIR}/docs"
      COMMAND "${CMAKE_COMMAND}" -E env
              "BLOCKDSP_LIBRARY=$<TARGET_FILE:blockdsp>"
              "${BLOCKDSP_PYTHON}"
              "${PROJECT_SOURCE_DIR}/tools/plot_accuracy.py"
              --output "${PROJECT_SOURCE_DIR}/docs"
      DEPENDS blockdsp
      COMMENT "Drawing docs/response.png, ringout.png and accuracy.png"
      VERBATIM)
  endif()
endif()
