"""Filtering NumPy signals of any length, as a stream.

    import blockdsp
    lowpass = blockdsp.Filter("lowpass", 1000.0, rate=48000)
    y = lowpass.process(x)      # any length; call again with the next part
    ring = lowpass.tail()       # what the filter still rings out after x

The library's filter calls clear their history once more than 256 frames
have passed since the start of the last call with input, so a Filter feeds
them at most 256 frames per call and keeps the record between calls: any
split of a signal into process() calls gives the same output bits as one
loop of 256-frame calls over the whole of it.
"""

import ctypes
import math

import numpy as np

from . import design
from . import library as lib
from . import shapes
from .state import CBWState

BLOCK_FRAMES = 256  # the longest call that keeps the history
TAIL_FLOOR_DB = -150.0  # below a float's resolution around full scale
TAIL_FLOOR = 10.0 ** (TAIL_FLOOR_DB / 20.0)
TAIL_SECONDS = 60  # the longest ring-out tail() returns
_INPUT_OUTPUT = 3  # mode: the buffer holds input, the output overwrites it


def _float_pointer(address):
    return ctypes.cast(ctypes.c_void_p(address),
                       ctypes.POINTER(ctypes.c_float))


def ring_bound(b1, b2, y1, y2):
    """A bound on |y[n]|, n >= 0, of y[n] = -b1 y[n-1] - b2 y[n-2] with
    y[0] = y1 and y[-1] = y2: everything a stable filter whose last two
    inputs were silent can still put out.

    Complex poles r e^(+-j t) give y[n] = A r^n cos(n t + p), whose envelope
    A is exact; real poles are bounded through a quadratic form that the
    recurrence never increases (a Lyapunov function)."""
    if y1 == 0.0 and y2 == 0.0:
        return 0.0
    discriminant = b1 * b1 - 4.0 * b2
    if discriminant < 0.0:  # then b2 > 0
        r = math.sqrt(b2)
        cosine = -b1 / (2.0 * r)
        sine = math.sqrt(-discriminant / (4.0 * b2))
        return math.hypot(y1, (y2 * r - y1 * cosine) / sine)
    m = np.array([[-b1, -b2], [1.0, 0.0]])
    # P = M^T P M + I, solved as a linear system in the entries of P.
    kron = np.kron(m.T, m.T)
    try:
        p = np.linalg.solve(np.eye(4) - kron, np.eye(2).ravel()).reshape(2, 2)
        s = np.array([y1, y2])
        bound = math.sqrt((s @ p @ s) * np.linalg.inv(p)[0, 0])
    except (np.linalg.LinAlgError, ValueError):
        return math.inf
    return bound if math.isfinite(bound) else math.inf


class Filter:
    """One second-order filter of the library run over a NumPy signal,
    keeping its state from call to call.

    kind       "lowpass", "highpass", "bandpass" or "bandreject"
    frequency  the -3 dB cutoff, or the centre of the band, in hertz
    bandwidth  the width of the band in hertz (band filters only)
    rate       the sample rate in hertz, an integer
    channels   1 or 2; by default taken from the first non-empty signal:
               a 1-D array is mono, shape (n, 2) is stereo (give
               channels=2 for 1-D interleaved stereo)

    A design that is out of range, or that the library would store as an
    unstable filter or one whose gain misses the intended response by more
    than 0.5 dB, raises ValueError naming the usable range.
    """

    def __init__(self, kind, frequency, bandwidth=None, rate=48000,
                 channels=None):
        kind = design.check_kind(kind)
        rate = design.check_rate(rate)
        band = kind in design.BAND_KINDS
        frequency = design.number("centre" if band else "cutoff", frequency)
        if band:
            if bandwidth is None:
                raise ValueError("a %s needs a bandwidth in hertz" % kind)
            bandwidth = design.number("bandwidth", bandwidth)
        elif bandwidth is not None:
            raise ValueError("a %s takes no bandwidth" % kind)
        if channels not in (None, 1, 2):
            raise ValueError("channels must be 1 or 2, not %r" % (channels,))
        design.check_design(kind, frequency, bandwidth, rate)
        self.kind, self.frequency, self.bandwidth = kind, frequency, bandwidth
        self.rate, self.channels = rate, channels
        self._state = CBWState()
        design.design_into(self._state, kind, frequency, bandwidth, rate)
        lib.DSP_BW_Reset(self._state)

    def __repr__(self):
        band = ", %g" % self.bandwidth if self.bandwidth is not None else ""
        return "blockdsp.Filter(%r, %g%s, rate=%d)" % (
            self.kind, self.frequency, band, self.rate)

    @property
    def coefficients(self):
        """(a0, a1, a2, b1, b2) as the library stores them: the filter is
        y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2."""
        return self._state.coefficients()

    def reset(self):
        """Clears the history: the next signal starts from silence."""
        lib.DSP_BW_Reset(self._state)

    def _samples(self, x):
        """x as a new C-ordered float32 array, its shape checked."""
        array = np.asarray(x)
        if array.dtype.kind not in "fiu":
            raise ValueError("x must hold real numbers, not %s" % array.dtype)
        channels = self.channels
        if channels is None:
            # (n, 2) is stereo; (2, n) too, to be refused with the fix.
            channels = 2 if array.ndim == 2 and 2 in array.shape else 1
        if channels == 2:
            shapes.check_stereo("x", array)
        else:
            shapes.check_mono("x", array, "this filter is mono, as its "
                              "first signal or channels=1 made it")
        if array.size and self.channels is None:
            self.channels = channels
        return np.array(array, dtype=np.float32, order="C"), channels

    def _run(self, samples, channels):
        """Filters the C-ordered float32 `samples` in place."""
        entry = lib.DSP_BW_WorkStereo if channels == 2 else lib.DSP_BW_Work
        frames = samples.size // channels
        base = samples.ctypes.data
        step = 4 * channels * BLOCK_FRAMES
        for block, start in enumerate(range(0, frames, BLOCK_FRAMES)):
            entry(self._state, _float_pointer(base + block * step),
                  min(BLOCK_FRAMES, frames - start), _INPUT_OUTPUT)

    def process(self, x):
        """The filtered signal: a new float32 array shaped like x.

        x is 1-D for mono; (n, 2) or 1-D interleaved for stereo; of any
        length, 0 included, and of any real dtype (converted to float32).
        Continues from the previous call's state."""
        samples, channels = self._samples(x)
        self._run(samples, channels)
        return samples

    def _rings_on(self, block, channels):
        """Whether `block`, just run, or anything the filter can still put
        out after it reaches the tail's floor."""
        if block.size and not np.max(np.abs(block)) < TAIL_FLOOR:
            return True
        b1, b2 = self._state.b1, self._state.b2
        return any(not ring_bound(b1, b2, ch.y1, ch.y2) < TAIL_FLOOR
                   for ch in self._state.hist[:channels])

    def tail(self):
        """The ring-out after the signal so far: silence fed on through the
        filter in 256-frame calls, up to the first block after which
        neither that block nor anything the filter can still put out
        reaches -150 dBFS (that block is not kept, and the filter is left
        as before it), or 60 s of frames.

        Mono gives a 1-D array, stereo shape (n, 2). A filter that has had
        no input, or has rung out already, gives an empty one."""
        channels = self.channels or 1
        cap = TAIL_SECONDS * self.rate
        blocks = []
        frames = 0
        while frames < cap:
            before = CBWState.from_buffer_copy(self._state)
            block = np.zeros((min(BLOCK_FRAMES, cap - frames), channels),
                             dtype=np.float32)
            self._run(block, channels)
            if not self._rings_on(block, channels):
                ctypes.memmove(ctypes.addressof(self._state),
                               ctypes.addressof(before),
                               ctypes.sizeof(CBWState))
                break
            blocks.append(block)
            frames += len(block)
        out = np.concatenate(blocks) if blocks else \
            np.zeros((0, channels), dtype=np.float32)
        return out if channels == 2 else out.reshape(-1)


def filter(x, kind, frequency, bandwidth=None, rate=48000, channels=None,
           tail=False):
    """x filtered from silence by Filter(kind, frequency, bandwidth, rate,
    channels): a new float32 array shaped like x; with tail=True, the
    ring-out (Filter.tail) follows the signal."""
    f = Filter(kind, frequency, bandwidth, rate, channels)
    y = f.process(x)
    if not tail:
        return y
    ring = f.tail()
    if y.ndim == 1 and ring.ndim == 2:
        ring = ring.reshape(-1)  # 1-D interleaved stereo stays interleaved
    return np.concatenate([y, ring])
