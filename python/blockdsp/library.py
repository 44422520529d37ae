"""Finds and loads libblockdsp and resolves its exported functions.

The library exports C++ functions, overloads included, so each is looked up
by its mangled name, built here from the signature (Itanium C++ ABI).
"""

import ctypes
import ctypes.util
import importlib.machinery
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


def _source_tree_build():
    """build/libblockdsp.so.1 of the source tree this module sits in, when it
    is run from one (python/blockdsp/ beside include/blockdsp.h), or None."""
    tree = Path(__file__).resolve().parent.parent.parent
    built = tree / "build" / _SONAME
    if (tree / "include" / "blockdsp.h").is_file() and built.exists():
        return str(built)
    return None


def _candidates():
    """(where, name to load) in the order tried: $BLOCKDSP_LIBRARY alone
    when it is set; otherwise a source tree's build, then the installed
    library as the system's loader finds it (its soname, then what
    ctypes.util.find_library reports)."""
    configured = os.environ.get("BLOCKDSP_LIBRARY")
    if configured:
        return [("BLOCKDSP_LIBRARY", configured)]
    found = []
    built = _source_tree_build()
    if built:
        found.append(("the source tree's build", built))
    found.append(("the installed library", _SONAME))
    located = ctypes.util.find_library("blockdsp")
    if located and located != _SONAME and located.startswith(_SONAME):
        found.append(("the installed library", located))
    return found


def _load():
    errors = []
    for where, candidate in _candidates():
        try:
            return candidate, ctypes.CDLL(candidate)
        except OSError as error:
            errors.append("%s: %s" % (where, error))
    raise ImportError(
        "blockdsp: cannot load libblockdsp. Install the library (for "
        "example the libblockdsp1 package, or `cmake --install` of a build; "
        "the system's loader then finds %s), or set BLOCKDSP_LIBRARY to the "
        "path of libblockdsp.so.1. Tried %s"
        % (_SONAME, "; ".join(errors)))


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


# ---- The compiled loop ------------------------------------------------------
#
# blockdsp/_loop.cpp, built with the package where a C++ compiler is found,
# runs Filter's 256-frame library calls in one ctypes call per signal. It is
# found beside this file under any name Python gives an extension module
# (setuptools builds it as one), or where $BLOCKDSP_LOOP names it; an empty
# BLOCKDSP_LOOP turns it off. Without it, Filter makes the same library
# calls from Python, with the same output bits, only slower.

def _loop_candidates():
    configured = os.environ.get("BLOCKDSP_LOOP")
    if configured is not None:
        return [configured] if configured else [], bool(configured)
    here = Path(__file__).resolve().parent
    found = [here / ("_loop" + suffix)
             for suffix in importlib.machinery.EXTENSION_SUFFIXES]
    return [str(path) for path in found if path.is_file()], False


def _load_loop():
    candidates, required = _loop_candidates()
    for candidate in candidates:
        try:
            loop = ctypes.CDLL(candidate)
            run, zeros = loop.blockdsp_loop_run, loop.blockdsp_loop_zero_frames
        except (OSError, AttributeError) as error:
            if required:
                raise ImportError("blockdsp: BLOCKDSP_LOOP names %s, which "
                                  "is not a usable loop: %s"
                                  % (candidate, error)) from None
            continue
        run.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                        ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int]
        run.restype = ctypes.c_ulong
        zeros.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        zeros.restype = ctypes.c_ulong
        return candidate, run, zeros
    return None, None, None


def address(entry):
    """The address of one of the library's functions, for the loop."""
    return ctypes.cast(entry, ctypes.c_void_p).value


loop_path, loop_run, loop_zero_frames = _load_loop()
