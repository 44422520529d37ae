"""NumPy access to libblockdsp for prototyping.

Filtering a signal of any length, mono (1-D) or stereo (shape (n, 2)):

    import blockdsp

    y = blockdsp.filter(x, "lowpass", 1000.0, rate=48000)

    highpass = blockdsp.Filter("highpass", 80.0, rate=48000)
    for part in parts:                  # a stream, in pieces of any size
        out = highpass.process(part)
    ring = highpass.tail()              # the ring-out after the last piece

The library's functions, each wrapped over float32 arrays in place:

    import numpy as np
    import blockdsp

    blockdsp.init(48000)
    state = blockdsp.CBWState()
    blockdsp.bw_init_lowpass(state, 1000.0)
    blockdsp.bw_reset(state)
    block = np.zeros(256, dtype=np.float32)
    blockdsp.bw_work(state, block)  # mode INPUT | OUTPUT

The shared library is loaded from $BLOCKDSP_LIBRARY if set; else, run from
a source tree, from its build/ directory; else the installed libblockdsp.so.1
as the system's loader finds it. blockdsp.library_path says which.
"""

from .functions import (
    INPUT,
    OUTPUT,
    add,
    add_m2s,
    add_s2s,
    amp,
    bw_init_bandpass,
    bw_init_bandreject,
    bw_init_highpass,
    bw_init_lowpass,
    bw_reset,
    bw_work,
    bw_work_stereo,
    copy,
    init,
    zero,
)
from .design import ShallowNotchWarning
from .filtering import Filter, filter
from .library import library_path
from .state import CBWState, Channel

__all__ = [
    "Filter", "filter", "ShallowNotchWarning",
    "INPUT", "OUTPUT", "CBWState", "Channel", "library_path",
    "init", "bw_reset", "bw_init_lowpass", "bw_init_highpass",
    "bw_init_bandpass", "bw_init_bandreject", "bw_work", "bw_work_stereo",
    "zero", "copy", "add", "amp", "add_m2s", "add_s2s",
]
