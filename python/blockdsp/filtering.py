"""Filtering NumPy signals of any length, as a stream.

    import blockdsp
    lowpass = blockdsp.Filter("lowpass", 1000.0, rate=48000)
    y = lowpass.process(x)      # any length; call again with the next part
    ring = lowpass.tail()       # what the filter still rings out after x
    lowpass.retune(2000.0)      # a new design; the history is kept

The library's filter calls clear their history once more than 256 frames
have passed since the start of the last call with input, so a Filter feeds
them at most 256 frames per call and keeps the record between calls: any
split of a signal into process() calls gives the same output bits as one
loop of 256-frame calls over the whole of it, up to the point where a
silent input lets the output fall to exact zeros (see Filter.process).

The loop over those calls runs in the compiled helper blockdsp/_loop.cpp
where it was built (library.loop_path), else in Python; both make the same
library calls, so the output bits are the same.
"""

import ctypes
import math
import threading
import warnings

import numpy as np

from . import design
from . import library as lib
from . import shapes
from .state import CBWState

BLOCK_FRAMES = 256  # the longest call that keeps the history
TAIL_FLOOR_DB = -150.0  # below a float's resolution around full scale
TAIL_FLOOR = 10.0 ** (TAIL_FLOOR_DB / 20.0)
TAIL_SECONDS = 60  # the longest ring-out tail() returns
# Silence: the level below which a value rounds to 0 as a float (half the
# smallest subnormal). Once the exact ring-out of a silence has fallen
# below it, a silent filter is let fall to exact zeros.
SILENCE_FLOOR = 2.0 ** -150
_INPUT_OUTPUT = 3  # mode: the buffer holds input, the output overwrites it
_SILENT_OUTPUT = 2  # mode: the input is silent, the output is written


def _float_pointer(address):
    return ctypes.cast(ctypes.c_void_p(address),
                       ctypes.POINTER(ctypes.c_float))


class RingBound:
    """A bound on |y[n]|, n >= 0, of y[n] = -b1 y[n-1] - b2 y[n-2] with
    y[0] = y1 and y[-1] = y2, for one stable filter: everything it can
    still put out once its last two inputs were silent; and `decay`, a
    factor by which that bound falls at least with every frame.

    Complex poles r e^(+-j t) give y[n] = A r^n cos(n t + p), whose envelope
    A is exact and falls by r a frame; real poles are bounded through a
    quadratic form V = s' P s of the state s = (y1, y2) that each frame
    lowers by |s|^2, so by at least V / (P's largest eigenvalue) (a
    Lyapunov function), and |y1| <= sqrt(V (P^-1)[0, 0])."""

    def __init__(self, b1, b2):
        self.b1, self.b2 = b1, b2
        self._p = None
        self.decay = 1.0  # nothing known: the bound does not fall
        discriminant = b1 * b1 - 4.0 * b2
        self._complex = discriminant < 0.0  # then b2 > 0
        if self._complex:
            r = math.sqrt(b2)
            self._r, self._cosine = r, -b1 / (2.0 * r)
            self._sine = math.sqrt(-discriminant / (4.0 * b2))
            self.decay = r
            return
        m = np.array([[-b1, -b2], [1.0, 0.0]])
        # P = M^T P M + I, solved as a linear system in the entries of P.
        kron = np.kron(m.T, m.T)
        try:
            p = np.linalg.solve(np.eye(4) - kron,
                                np.eye(2).ravel()).reshape(2, 2)
            self._p = (float(p[0, 0]), float(p[0, 1] + p[1, 0]),
                       float(p[1, 1]), float(np.linalg.inv(p)[0, 0]))
            largest = float(np.max(np.linalg.eigvalsh((p + p.T) / 2.0)))
        except (np.linalg.LinAlgError, ValueError):
            self._p = None
            return
        if math.isfinite(largest) and largest >= 1.0:
            self.decay = math.sqrt(1.0 - 1.0 / largest)

    def __call__(self, y1, y2):
        if y1 == 0.0 and y2 == 0.0:
            return 0.0
        if self._complex:
            return math.hypot(y1, (y2 * self._r - y1 * self._cosine)
                              / self._sine)
        if self._p is None:
            return math.inf
        p00, p01, p11, inverse00 = self._p
        form = p00 * y1 * y1 + p01 * y1 * y2 + p11 * y2 * y2
        if not form * inverse00 >= 0.0:
            return math.inf
        bound = math.sqrt(form * inverse00)
        return bound if math.isfinite(bound) else math.inf

    def frames_until(self, y1, y2, floor):
        """A number of frames n such that, from last outputs y1 and y2 and
        silent input, every output after the next n lies below `floor`
        (0 when every one does already; None when no bound falls).

        The bound that falls is A rho^k on the k-th output: complex poles
        give the envelope A (__call__) and rho = r; real poles p1, p2 give
        y[k] = c1 p1^k + c2 p2^k, so A = |c1| + |c2| and rho = max |p|, or
        where that is looser, the quadratic form's bound falling by
        `decay`."""
        if y1 == 0.0 and y2 == 0.0:
            return 0
        bounds = [(self(y1, y2), self.decay)]
        if not self._complex:
            root = math.sqrt(self.b1 * self.b1 - 4.0 * self.b2)
            p1, p2 = (-self.b1 + root) / 2.0, (-self.b1 - root) / 2.0
            if p1 != p2:
                c1 = p1 * (y1 - p2 * y2) / (p1 - p2)
                c2 = p2 * (p1 * y2 - y1) / (p1 - p2)
                bounds.append((abs(c1) + abs(c2), max(abs(p1), abs(p2))))
        counts = []
        for bound, rho in bounds:
            if bound < floor:
                return 0
            if math.isfinite(bound) and 0.0 < rho < 1.0:
                counts.append(int(math.floor(math.log(floor / bound)
                                             / math.log(rho))) + 1)
        return min(counts) if counts else None


def ring_bound(b1, b2, y1, y2):
    """RingBound(b1, b2)(y1, y2)."""
    return RingBound(b1, b2)(y1, y2)


def silence_ring_frames(state, channels, bound):
    """The rule for silent input: how many more frames of zeros the filter
    is fed as input before the silent mode, measured at a call whose input
    is all zero: the frames its exact ring-out (by `bound`, its RingBound)
    takes to fall below SILENCE_FLOOR, so that nothing it would still put
    out could round to anything but 0; None when the last two inputs
    were not silent yet (then it is measured at the next such call) or
    no bound falls."""
    longest = 0
    for ch in state.hist[:channels]:
        if ch.x1 != 0.0 or ch.x2 != 0.0:
            return None
        frames = bound.frames_until(ch.y1, ch.y2, SILENCE_FLOOR)
        if frames is None:
            return None
        longest = max(longest, frames)
    return longest


def _integer_advice(dtype):
    """How to turn samples of the integer dtype into floats of full scale
    1.0, as text."""
    bits = 8 * dtype.itemsize
    half = 2 ** (bits - 1)
    if dtype.kind == "u":
        return "(x.astype(np.float32) - %d.0) / %d.0" % (half, half)
    return "x.astype(np.float32) / %d.0" % half


def _loop():
    """The compiled loop's two entries, or None for the Python loop."""
    if lib.loop_run is None:
        return None
    return lib.loop_run, lib.loop_zero_frames


_compiled = _loop()
_WORK_ADDRESS = {1: lib.address(lib.DSP_BW_Work),
                 2: lib.address(lib.DSP_BW_WorkStereo)}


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

    The design is read-only: kind, frequency, bandwidth, rate and channels
    are properties that cannot be assigned; retune() designs the filter
    anew and keeps its history.

    A design that is out of range, or that the library would store as an
    unstable filter or one whose gain misses the intended response by more
    than 0.5 dB, or a band-reject filter whose notch is less than 20 dB deep
    at its centre, raises ValueError naming the usable range; a notch less
    than 60 dB deep gives a blockdsp.ShallowNotchWarning with its depth.

    Threads: a Filter may be used from several threads at once. Each call
    (process, tail, retune, reset) holds the Filter's own lock, so calls on
    one Filter run one after another, each as if alone. Filters of their
    own run in parallel: the library calls release the interpreter's lock,
    and each Filter has its own record, so 16 threads with a Filter each
    give the same bits as the same work done serially.
    """

    __slots__ = ("_kind", "_frequency", "_bandwidth", "_rate", "_channels",
                 "_state", "_bound", "_lock", "_ring_left")

    def __init__(self, kind, frequency, bandwidth=None, rate=48000,
                 channels=None):
        kind = design.check_kind(kind)
        if channels not in (None, 1, 2):
            raise ValueError("channels must be 1 or 2, not %r" % (channels,))
        self._kind = kind
        self._channels = channels
        self._lock = threading.RLock()
        self._ring_left = None  # see _run
        self._state = CBWState()
        self._design(frequency, bandwidth, rate)
        lib.DSP_BW_Reset(self._state)

    def _design(self, frequency, bandwidth, rate):
        """Checks the design and stores it in the record, which keeps its
        history; nothing changes when it is refused."""
        kind = self._kind
        rate = design.check_rate(rate)
        band = kind in design.BAND_KINDS
        frequency = design.number("centre" if band else "cutoff", frequency)
        if band:
            if bandwidth is None:
                raise ValueError("a %s needs a bandwidth in hertz" % kind)
            bandwidth = design.number("bandwidth", bandwidth)
        elif bandwidth is not None:
            raise ValueError("a %s takes no bandwidth" % kind)
        design.check_design(kind, frequency, bandwidth, rate)
        shallow = design.notch_warning(kind, frequency, bandwidth, rate)
        if shallow:
            warnings.warn(shallow, design.ShallowNotchWarning, stacklevel=3)
        design.design_into(self._state, kind, frequency, bandwidth, rate)
        self._frequency, self._bandwidth, self._rate = \
            frequency, bandwidth, rate
        self._bound = RingBound(self._state.b1, self._state.b2)
        self._ring_left = None  # a silence is measured again

    def _read_only(name):  # noqa: N805 - builds the properties below
        def get(self):
            return getattr(self, "_" + name)

        def refuse(self, value):
            raise AttributeError(
                "Filter.%s is read-only: use retune() for a new design, "
                "or a new Filter" % name)
        return property(get, refuse, doc="The filter's %s (read-only)."
                        % name)

    kind = _read_only("kind")
    frequency = _read_only("frequency")
    bandwidth = _read_only("bandwidth")
    rate = _read_only("rate")
    channels = _read_only("channels")
    del _read_only

    def __repr__(self):
        band = ", %g" % self._bandwidth if self._bandwidth is not None else ""
        return "blockdsp.Filter(%r, %g%s, rate=%d)" % (
            self._kind, self._frequency, band, self._rate)

    @property
    def coefficients(self):
        """(a0, a1, a2, b1, b2) as the library stores them: the filter is
        y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2."""
        return self._state.coefficients()

    def retune(self, frequency=None, bandwidth=None, rate=None):
        """Designs the filter anew, keeping its history, as a plugin does
        when its controls move: the next sample continues from the last
        two inputs and outputs under the new coefficients. Each value left
        out stays as it was (the kind cannot change). A refused design
        raises ValueError and leaves the filter as it was."""
        with self._lock:
            self._design(self._frequency if frequency is None else frequency,
                         self._bandwidth if bandwidth is None else bandwidth,
                         self._rate if rate is None else rate)

    def reset(self):
        """Clears the history: the next signal starts from silence."""
        with self._lock:
            lib.DSP_BW_Reset(self._state)
            self._ring_left = None

    def _samples(self, x):
        """x as a new C-ordered float32 array, its shape checked; the
        channel count it sets is returned, not yet stored."""
        array = np.asarray(x)
        if array.dtype.kind in "iub":
            advice = "x != 0" if array.dtype.kind == "b" else \
                _integer_advice(array.dtype)
            raise ValueError(
                "x has dtype %s: integer samples are not filtered, since "
                "their scale is unknown; give floats instead, for "
                "full-scale PCM %s" % (array.dtype, advice))
        if array.dtype.kind != "f":
            raise ValueError("x must hold real numbers, not %s" % array.dtype)
        channels = self._channels
        if channels is None:
            # (n, 2) is stereo; (2, n) too, to be refused with the fix.
            channels = 2 if array.ndim == 2 and 2 in array.shape else 1
        if channels == 2:
            shapes.check_stereo("x", array)
        else:
            shapes.check_mono("x", array, "this filter is mono, as its "
                              "first signal or channels=1 made it")
        return np.array(array, dtype=np.float32, order="C"), channels

    def _input_blocks(self, work, base, start, frames, channels, samples,
                      stop_at_silence):
        """Filters frames start... of the signal at `base` in mode 3 and
        calls of at most 256 frames; with stop_at_silence, stops before a
        call whose samples are all zero. Returns the frames done."""
        if _compiled is not None:
            return _compiled[0](_WORK_ADDRESS[channels],
                                ctypes.addressof(self._state),
                                base + 4 * channels * start, frames - start,
                                channels, 1 if stop_at_silence else 0)
        done = start
        while done < frames:
            # Up to 64 calls at a time, which of them hold a sample other
            # than zero found in one pass.
            end = min(frames, done + 64 * BLOCK_FRAMES)
            starts = range(done, end, BLOCK_FRAMES)
            if stop_at_silence:
                sounding = np.logical_or.reduceat(
                    samples[channels * done:channels * end] != 0,
                    np.arange(0, channels * (end - done),
                              channels * BLOCK_FRAMES))
            for index, block in enumerate(starts):
                if stop_at_silence and not sounding[index]:
                    return block - start
                work(self._state, _float_pointer(base + 4 * channels * block),
                     min(BLOCK_FRAMES, frames - block), _INPUT_OUTPUT)
            done = end
        return done - start

    def _zero_frames(self, base, start, frames, channels, samples):
        """The number of all-zero frames from frame `start` on."""
        if _compiled is not None:
            return _compiled[1](base + 4 * channels * start,
                                frames - start, channels)
        step = 4096 * channels
        for first in range(channels * start, channels * frames, step):
            loud = np.flatnonzero(samples[first:first + step])
            if loud.size:
                return (first + int(loud[0])) // channels - start
        return frames - start

    def _zero_calls(self, base, start, frames, channels, samples, calls):
        """The frames of the run of calls from frame `start` on, at most
        `calls` of them, whose samples are all zero: whole calls of 256
        frames, and a shorter last one only where the signal ends. The
        first call is known to be all zero."""
        end = min(frames, start + calls * BLOCK_FRAMES)
        zeros = self._zero_frames(base, start, end, channels, samples)
        if start + zeros == frames:
            return zeros
        return max(BLOCK_FRAMES, zeros - zeros % BLOCK_FRAMES)

    def _run(self, samples, channels, silence=True):
        """Filters the C-ordered float32 `samples` in place, in calls of at
        most 256 frames with input (mode 3). With `silence` set, a call
        whose samples are all zero follows the silence rule of the
        front-ends (blockdsp-filter and the plugins): at the first such
        call whose history holds no input, silence_ring_frames counts the
        frames the exact ring-out takes to round to 0; calls run with input
        until that count has passed, then silent (mode 2), so that the
        library's tail rule clears the history; calls it then refuses are
        left +0.0. A call with input forgets the count."""
        work = lib.DSP_BW_WorkStereo if channels == 2 else lib.DSP_BW_Work
        frames = samples.size // channels
        base = samples.ctypes.data
        flat = samples.reshape(-1)
        state = self._state
        done = 0
        while done < frames:
            loud = self._input_blocks(work, base, done, frames, channels,
                                      flat, silence)
            if loud:
                self._ring_left = None  # a new silence is measured anew
                done += loud
            if done == frames:
                break
            # The call at `done` is all zero; each pass reads no further
            # into the silence than the calls it runs or skips.
            if self._ring_left is None:
                self._ring_left = silence_ring_frames(state, channels,
                                                      self._bound)
            ring = self._ring_left
            if ring is None or ring > 0:
                # With input: one call, then measured again; or the calls
                # until the count has passed.
                calls = 1 if ring is None else -(-ring // BLOCK_FRAMES)
                count = self._zero_calls(base, done, frames, channels, flat,
                                         calls)
                self._input_blocks(work, base, done, done + count, channels,
                                   flat, False)
                if ring is not None:
                    self._ring_left = max(0, ring - count)
            elif state.tailFrames > BLOCK_FRAMES:
                # The library would refuse these calls, history cleared.
                count = self._zero_calls(base, done, frames, channels, flat,
                                         frames)
                flat[channels * done:channels * (done + count)] = 0.0
            else:
                count = min(BLOCK_FRAMES, frames - done)
                work(state, _float_pointer(base + 4 * channels * done),
                     count, _SILENT_OUTPUT)
            done += count

    def process(self, x):
        """The filtered signal: a new float32 array shaped like x.

        x is 1-D for mono; (n, 2) or 1-D interleaved for stereo; of any
        length, 0 included. Floating-point dtypes are converted to float32;
        integer (and bool) dtypes are refused with ValueError, since their
        scale is unknown: convert them first, for full-scale PCM of n bits
        x.astype(np.float32) / 2**(n-1) (int16: / 32768), or for unsigned
        samples (x.astype(np.float32) - 2**(n-1)) / 2**(n-1) (uint8:
        (x - 128) / 128). Continues from the previous call's state.

        Silence: while the input is zero, the filter rings out as the
        library computes it, fed the zeros as input, until its exact
        ring-out, bounded from the history as the silence began, has
        fallen below what rounds to 0 as a float (SILENCE_FLOOR, 2**-150);
        then it is fed the silent mode, and the library's tail rule ends
        the ring-out within 256 frames: from there the output is exact
        zeros (+0.0) until the input sounds again. (Left to itself, the
        float recurrence can settle on a constant subnormal value for
        ever.) Up to that point every output bit is what a loop of
        256-frame calls with input gives. This is the rule of
        blockdsp-filter and the plugins, decided call by call on calls of
        256 frames from the start of each process() call, so two splits of
        one signal can see the zeros begin a few hundred frames apart,
        every value that differs being one the exact ring-out rounds to 0
        at."""
        with self._lock:
            samples, channels = self._samples(x)
            if samples.size and self._channels is None:
                self._channels = channels
            self._run(samples, channels)
            return samples

    def _rings_on(self, block, channels):
        """Whether `block`, just run, or anything the filter can still put
        out after it reaches the tail's floor."""
        if block.size and not np.max(np.abs(block)) < TAIL_FLOOR:
            return True
        return any(not self._bound(ch.y1, ch.y2) < TAIL_FLOOR
                   for ch in self._state.hist[:channels])

    def tail(self):
        """The ring-out after the signal so far: silence fed on through the
        filter in 256-frame calls, up to the first block after which
        neither that block nor anything the filter can still put out
        reaches -150 dBFS (that block is not kept, and the filter is left
        as before it), or 60 s of frames.

        Mono gives a 1-D array, stereo shape (n, 2). A filter that has had
        no input, or has rung out already, gives an empty one."""
        with self._lock:
            return self._tail()

    def _tail(self):
        channels = self._channels or 1
        cap = TAIL_SECONDS * self._rate
        blocks = []
        frames = 0
        while frames < cap:
            before = CBWState.from_buffer_copy(self._state)
            block = np.zeros((min(BLOCK_FRAMES, cap - frames), channels),
                             dtype=np.float32)
            self._run(block, channels, silence=False)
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
    ring-out (Filter.tail) follows the signal. Integer dtypes are refused
    as by Filter.process."""
    f = Filter(kind, frequency, bandwidth, rate, channels)
    y = f.process(x)
    if not tail:
        return y
    ring = f.tail()
    if y.ndim == 1 and ring.ndim == 2:
        ring = ring.reshape(-1)  # 1-D interleaved stereo stays interleaved
    return np.concatenate([y, ring])
