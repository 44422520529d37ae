# BLOCKDSP_PYTHON: a Python 3 interpreter that has NumPy, SciPy and pytest,
# for the binding's tests and the response plots. The first python3 on PATH
# may be one without them (a version manager's shim, a virtualenv), so each
# candidate is asked before it is accepted; Debian's /usr/bin/python3 with
# python3-numpy, python3-scipy and python3-pytest qualifies.
#
# A cross-built library cannot be loaded by the build machine's interpreter:
# a cross build looks for none, unless BLOCKDSP_PYTHON names one.
if(CMAKE_CROSSCOMPILING AND NOT BLOCKDSP_PYTHON)
  return()
endif()
function(blockdsp_python_has_modules result candidate)
  execute_process(
    COMMAND "${candidate}" -c "import numpy, scipy.signal, pytest"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(NOT BLOCKDSP_PYTHON)
  find_program(BLOCKDSP_PYTHON NAMES python3
    VALIDATOR blockdsp_python_has_modules
    DOC "Python 3 with numpy, scipy and pytest")
endif()
