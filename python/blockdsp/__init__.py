"""NumPy access to libblockdsp for prototyping.

The library's functions wrapped over float32 arrays, processed in place:

    import numpy as np
    import blockdsp

    blockdsp.init(48000)
    state = blockdsp.CBWState()
    blockdsp.bw_init_lowpass(state, 1000.0)
    blockdsp.bw_reset(state)
    block = np.zeros(256, dtype=np.float32)
    blockdsp.bw_work(state, block)  # mode INPUT | OUTPUT

The shared library is loaded from $BLOCKDSP_LIBRARY if set, else from the
source tree's build/ directory, else from the system's library path.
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
from .library import library_path
from .state import CBWState, Channel

__all__ = [
    "INPUT", "OUTPUT", "CBWState", "Channel", "library_path",
    "init", "bw_reset", "bw_init_lowpass", "bw_init_highpass",
    "bw_init_bandpass", "bw_init_bandreject", "bw_work", "bw_work_stereo",
    "zero", "copy", "add", "amp", "add_m2s", "add_s2s",
]
