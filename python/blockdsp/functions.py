"""The library's functions over NumPy float32 arrays, in place.

Every array is checked before the library sees it: a float32 ndarray in
native byte order, C-contiguous, writeable when it is written, and long
enough for the count; the filter functions also take only the shapes of
their channel count. Rates and designs are checked too: a design the
library would store as an unstable or inaccurate filter is refused (see
blockdsp.design). Anything else raises ValueError, since the library itself
checks nothing. Counts default to what the arrays hold, and a count of 0
does nothing, as in the library.
"""

import ctypes

import numpy as np

from . import design
from . import library as lib
from . import shapes
from .state import CBWState

# Filter mode bits: the buffer holds input; the output overwrites it.
INPUT = 1
OUTPUT = 2

_MAX_COUNT = 2**32 - 1  # counts stay within the unsigned 32-bit range
_FLOAT32 = np.dtype(np.float32)


def _pointer(array):
    return array.ctypes.data_as(ctypes.POINTER(ctypes.c_float))


def _check_array(name, array, writeable):
    if not isinstance(array, np.ndarray):
        raise ValueError("%s must be a numpy.ndarray, not %s"
                         % (name, type(array).__name__))
    if array.dtype != _FLOAT32:
        raise ValueError("%s must have dtype float32 (native byte order), "
                         "not %s" % (name, array.dtype))
    if not array.flags.c_contiguous:
        raise ValueError("%s must be C-contiguous (use "
                         "numpy.ascontiguousarray)" % name)
    if writeable and not array.flags.writeable:
        raise ValueError("%s is read-only but is written in place" % name)


def _check_count(name, count, minimum=0):
    if isinstance(count, bool) or not isinstance(count, (int, np.integer)):
        raise ValueError("%s must be an integer, not %r" % (name, count))
    if not minimum <= count <= _MAX_COUNT:
        raise ValueError("%s must be between %d and %d, not %d"
                         % (name, minimum, _MAX_COUNT, count))
    return int(count)


def _check_length(name, array, needed, unit):
    if array.size < needed:
        raise ValueError("%s holds %d samples, fewer than the %d the %s "
                         "need" % (name, array.size, needed, unit))


def _samples(array, n, name="n"):
    """The sample count: n, or all of `array`."""
    return _check_count(name, array.size if n is None else n)


def _frames(array, frames, per_frame, minimum=0):
    """The frame count: `frames`, or all of `array`."""
    if frames is None:
        if array.size % per_frame:
            raise ValueError("an interleaved stereo buffer holds an even "
                             "number of samples, not %d" % array.size)
        frames = array.size // per_frame
    return _check_count("frames", frames, minimum)


def _span(array, count):
    start = array.ctypes.data
    return start, start + 4 * count


def _check_overlap(dst, src, count_dst, count_src, same_allowed):
    """Refuses buffers that overlap other than by being the same buffer."""
    if count_dst == 0 or count_src == 0:
        return
    d0, d1 = _span(dst, count_dst)
    s0, s1 = _span(src, count_src)
    if d0 < s1 and s0 < d1 and not (same_allowed and d0 == s0):
        raise ValueError("dst and src overlap" +
                         (" other than by being the same buffer"
                          if same_allowed else ""))


def _check_state(state):
    if not isinstance(state, CBWState):
        raise ValueError("state must be a blockdsp.CBWState, not %s"
                         % type(state).__name__)


def _float(name, value):
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError("%s must be a number, not %r" % (name, value)) \
            from None


# ---- Setting ---------------------------------------------------------------

def init(sample_rate):
    """Sets the sample rate in hertz that the design functions read: an
    integer from 1 to 2**31 - 1."""
    design.set_library_rate(design.check_rate(sample_rate))


# ---- Filter state and design ----------------------------------------------

def bw_reset(state):
    """Zeroes the history of both channels."""
    _check_state(state)
    lib.DSP_BW_Reset(state)


def _design(state, kind, frequency, bandwidth=None):
    """Checks the design at the rate set by init(), then makes it."""
    _check_state(state)
    rate = design.library_rate()
    if rate <= 0:
        raise ValueError("no sample rate: call blockdsp.init(rate) before "
                         "designing a filter")
    frequency = design.number("centre" if bandwidth is not None
                              else "cutoff", frequency)
    if bandwidth is not None:
        bandwidth = design.number("bandwidth", bandwidth)
    design.check_design(kind, frequency, bandwidth, rate)
    design.design_into(state, kind, frequency, bandwidth, rate)


def bw_init_lowpass(state, cutoff):
    """Designs a Butterworth lowpass with its -3 dB point at cutoff Hz.

    Raises ValueError for a cutoff outside (0, rate/2) or one the library
    would store as an unstable or inaccurate filter at this rate."""
    _design(state, "lowpass", cutoff)


def bw_init_highpass(state, cutoff):
    """Designs a Butterworth highpass with its -3 dB point at cutoff Hz.

    Raises ValueError for a cutoff outside (0, rate/2) or one the library
    would store as an unstable or inaccurate filter at this rate."""
    _design(state, "highpass", cutoff)


def bw_init_bandpass(state, centre, bandwidth):
    """Designs a bandpass around centre Hz, bandwidth Hz wide.

    Raises ValueError unless the band lies inside (0, rate/2) and the
    library stores a stable, accurate filter for it at this rate."""
    _design(state, "bandpass", centre, bandwidth)


def bw_init_bandreject(state, centre, bandwidth):
    """Designs a band-reject (notch) at centre Hz, bandwidth Hz wide.

    Raises ValueError unless the band lies inside (0, rate/2) and the
    library stores a stable, accurate filter for it at this rate."""
    _design(state, "bandreject", centre, bandwidth)


# ---- Filter processing ------------------------------------------------------

def _work(entry, state, buffer, mode, frames, per_frame):
    _check_state(state)
    if isinstance(mode, bool) or not isinstance(mode, (int, np.integer)):
        raise ValueError("mode must be an integer, not %r" % (mode,))
    mode = int(mode)
    # Modes 1 to 3 use the buffer; 0 and undefined modes never touch it.
    uses_buffer = mode in (1, 2, 3)
    if buffer is None:
        if uses_buffer:
            raise ValueError("mode %d needs a buffer" % mode)
        if frames is None:
            raise ValueError("frames is needed when there is no buffer")
        return bool(entry(state, None, _check_count("frames", frames), mode))
    _check_array("buffer", buffer, writeable=bool(mode & OUTPUT)
                 and uses_buffer)
    if per_frame == 2:
        shapes.check_stereo("buffer", buffer)
    else:
        shapes.check_mono("buffer", buffer, "stereo goes to bw_work_stereo")
    frames = _frames(buffer, frames, per_frame)
    if uses_buffer:
        _check_length("buffer", buffer, per_frame * frames, "frames")
    return bool(entry(state, _pointer(buffer), frames, mode))


def bw_work(state, buffer, mode=INPUT | OUTPUT, frames=None):
    """Filters `frames` (default: all) mono samples of the 1-D float32
    array `buffer` in place; False once the tail has ended.

    A call of 0 frames touches no sample; with input it restarts the tail
    count, as every call with input does. A call with input of more than
    256 frames filters all of them but ends with the tail counted as over
    and the history cleared: the next call starts from silence, and the
    ring-out of this input is lost. For continuous filtering pass at most
    256 frames per call, or use blockdsp.Filter, which does.
    """
    return _work(lib.DSP_BW_Work, state, buffer, mode, frames, 1)


def bw_work_stereo(state, buffer, mode=INPUT | OUTPUT, frames=None):
    """Filters `frames` (default: all) stereo frames in place: `buffer` is
    a float32 array of shape (n, 2), or 1-D with the channels interleaved;
    False once the tail has ended.

    A call of 0 frames touches no sample; with input it restarts the tail
    count, as every call with input does. A call with input of more than
    256 frames filters all of them but ends with the tail counted as over
    and the history cleared: the next call starts from silence, and the
    ring-out of this input is lost. For continuous filtering pass at most
    256 frames per call, or use blockdsp.Filter, which does.
    """
    return _work(lib.DSP_BW_WorkStereo, state, buffer, mode, frames, 2)


# ---- Buffer operations (counts in samples) ----------------------------------

def zero(buffer, n=None):
    """Sets n samples (default: all) to +0.0."""
    _check_array("buffer", buffer, writeable=True)
    n = _samples(buffer, n)
    _check_length("buffer", buffer, n, "samples")
    lib.DSP_Zero(_pointer(buffer), n)


def _dst_src(dst, src, n):
    _check_array("dst", dst, writeable=True)
    _check_array("src", src, writeable=False)
    n = _samples(dst, n)
    _check_length("dst", dst, n, "samples")
    _check_length("src", src, n, "samples")
    _check_overlap(dst, src, n, n, same_allowed=True)
    return n


def copy(dst, src, gain=None, n=None):
    """dst = src (bit for bit), or dst = src * gain."""
    n = _dst_src(dst, src, n)
    if gain is None:
        lib.DSP_Copy(_pointer(dst), _pointer(src), n)
    else:
        lib.DSP_Copy_gain(_pointer(dst), _pointer(src), n,
                          _float("gain", gain))


def add(dst, src, gain=None, n=None):
    """dst = dst + src, or dst = dst + src * gain."""
    n = _dst_src(dst, src, n)
    if gain is None:
        lib.DSP_Add(_pointer(dst), _pointer(src), n)
    else:
        lib.DSP_Add_gain(_pointer(dst), _pointer(src), n,
                         _float("gain", gain))


def amp(buffer, gain, n=None):
    """buffer = buffer * gain."""
    _check_array("buffer", buffer, writeable=True)
    n = _samples(buffer, n)
    _check_length("buffer", buffer, n, "samples")
    lib.DSP_Amp(_pointer(buffer), n, _float("gain", gain))


# ---- Stereo mixing (counts in frames) ----------------------------------------

def add_m2s(dst, src, *gains, frames=None):
    """Adds mono src to both channels of interleaved stereo dst: with no
    gain, one gain for both channels, or a left and a right gain."""
    if len(gains) > 2:
        raise ValueError("add_m2s takes at most two gains (left, right)")
    _check_array("dst", dst, writeable=True)
    _check_array("src", src, writeable=False)
    frames = _frames(dst, frames, 2)
    _check_length("dst", dst, 2 * frames, "frames")
    _check_length("src", src, frames, "frames")
    _check_overlap(dst, src, 2 * frames, frames, same_allowed=False)
    gains = [_float("gain", g) for g in gains]
    entry = (lib.DSP_AddM2S, lib.DSP_AddM2S_gain,
             lib.DSP_AddM2S_pan)[len(gains)]
    entry(_pointer(dst), _pointer(src), frames, *gains)


def add_s2s(dst, src, gain, frames=None):
    """Adds interleaved stereo src times gain to interleaved stereo dst."""
    _check_array("dst", dst, writeable=True)
    _check_array("src", src, writeable=False)
    frames = _frames(dst, frames, 2)
    _check_length("dst", dst, 2 * frames, "frames")
    _check_length("src", src, 2 * frames, "frames")
    _check_overlap(dst, src, 2 * frames, 2 * frames, same_allowed=True)
    lib.DSP_AddS2S(_pointer(dst), _pointer(src), frames, _float("gain", gain))
