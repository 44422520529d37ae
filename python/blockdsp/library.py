"""Finds and loads libblockdsp and resolves its exported functions.

The library exports C++ functions, overloads included, so each is looked up
by its mangled name, built here from the signature (Itanium C++ ABI).
"""

import ctypes
import os
from pathlib import Path

from .state import CBWState

_SONAME = "libblockdsp.so.1"

# Parameter types: their ctypes form and their code in a mangled name.
_FLOAT_PTR = (ctypes.POINTER(ctypes.c_float), "Pf")
_CONST_FLOAT_PTR = (ctypes.POINTER(ctypes.c_float), "PKf")
_COUNT = (ctypes.c_ulong, "m")  # unsigned long
_FLOAT = (ctypes.c_float, "f")
_INT = (ctypes.c_int, "i")
_STATE = (ctypes.POINTER(CBWState), "R8CBWState")  # CBWState&


def _candidates():
    configured = os.environ.get("BLOCKDSP_LIBRARY")
    if configured:
        return [configured]
    source_tree = Path(__file__).resolve().parent.parent.parent
    built = source_tree / "build" / _SONAME
    return ([str(built)] if built.exists() else []) + [_SONAME]


def _load():
    errors = []
    for candidate in _candidates():
        try:
            return candidate, ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(str(error))
    raise ImportError(
        "blockdsp: cannot load the library (set BLOCKDSP_LIBRARY to the "
        "path of libblockdsp.so.1): " + "; ".join(errors))


library_path, _library = _load()


def function(name, parameters, result=None):
    """The library's function `name` taking `parameters` (types above)."""
    mangled = "_Z%d%s%s" % (len(name), name,
                            "".join(code for _, code in parameters))
    try:
        entry = getattr(_library, mangled)
    except AttributeError:
        raise ImportError("blockdsp: %s does not export %s (%s)"
                          % (library_path, name, mangled)) from None
    entry.argtypes = [ctype for ctype, _ in parameters]
    entry.restype = result
    return entry


DSP_Init = function("DSP_Init", [_INT])
DSP_BW_Reset = function("DSP_BW_Reset", [_STATE])
DSP_BW_InitLowpass = function("DSP_BW_InitLowpass", [_STATE, _FLOAT])
DSP_BW_InitHighpass = function("DSP_BW_InitHighpass", [_STATE, _FLOAT])
DSP_BW_InitBandpass = function("DSP_BW_InitBandpass",
                               [_STATE, _FLOAT, _FLOAT])
DSP_BW_InitBandreject = function("DSP_BW_InitBandreject",
                                 [_STATE, _FLOAT, _FLOAT])
DSP_BW_Work = function("DSP_BW_Work", [_STATE, _FLOAT_PTR, _COUNT, _INT],
                       ctypes.c_bool)
DSP_BW_WorkStereo = function("DSP_BW_WorkStereo",
                             [_STATE, _FLOAT_PTR, _COUNT, _INT],
                             ctypes.c_bool)
DSP_Zero = function("DSP_Zero", [_FLOAT_PTR, _COUNT])
DSP_Copy = function("DSP_Copy", [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT])
DSP_Copy_gain = function("DSP_Copy",
                         [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT, _FLOAT])
DSP_Add = function("DSP_Add", [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT])
DSP_Add_gain = function("DSP_Add",
                        [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT, _FLOAT])
DSP_Amp = function("DSP_Amp", [_FLOAT_PTR, _COUNT, _FLOAT])
DSP_AddM2S = function("DSP_AddM2S", [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT])
DSP_AddM2S_gain = function("DSP_AddM2S",
                           [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT, _FLOAT])
DSP_AddM2S_pan = function(
    "DSP_AddM2S", [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT, _FLOAT, _FLOAT])
DSP_AddS2S = function("DSP_AddS2S",
                      [_FLOAT_PTR, _CONST_FLOAT_PTR, _COUNT, _FLOAT])
