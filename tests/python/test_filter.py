"""blockdsp.Filter and blockdsp.filter: signals of any length split in any
way, against a loop of 256-frame library calls (bit for bit) and against
scipy.signal.lfilter on the library's own float coefficients; the ring-out;
the shapes taken and refused; empty signals."""

import numpy as np
import pytest
import scipy.signal

import blockdsp
from blockdsp.filtering import TAIL_FLOOR
from measure import design, falls_to_zero_only_below_the_floor

F32 = np.float32

# (kind, frequency, bandwidth, rate): each type, low and high in the
# usable range, where the float history keeps the output within -100 dB
# of double precision.
DESIGNS = [
    ("lowpass", 1000.0, None, 48000),
    ("lowpass", 20000.0, None, 44100),
    ("highpass", 400.0, None, 44100),
    ("highpass", 30000.0, None, 96000),
    ("bandpass", 5000.0, 2000.0, 96000),
    ("bandpass", 440.0, 200.0, 48000),
    ("bandreject", 3000.0, 500.0, 44100),
    ("bandreject", 60000.0, 20000.0, 192000),
]

# (design index, channels, frames, seed); chunk sizes are drawn per case.
SPLITS = [
    (0, 1, 1, 1), (1, 2, 1, 2), (2, 1, 255, 3), (3, 2, 256, 4),
    (4, 1, 257, 5), (5, 2, 513, 6), (6, 1, 4800, 7), (7, 2, 48000, 8),
    (0, 2, 100000, 9), (4, 1, 10**6, 10),
]


def bits(a):
    return np.ascontiguousarray(a, dtype=F32).view(np.uint32)


def signal(frames, channels, seed):
    rng = np.random.default_rng(seed)
    x = rng.standard_normal((frames, channels)) * 0.5
    return (x[:, 0] if channels == 1 else x).astype(F32)


def chunk_sizes(frames, seed):
    """Random splits, with 0 and the sizes around 256 favoured."""
    rng = np.random.default_rng(seed + 1000)
    special = np.array([0, 1, 2, 255, 256, 257, 511, 512, 513])
    sizes, left = [], frames
    while left > 0:
        size = int(rng.choice(special)) if rng.random() < 0.5 \
            else int(rng.integers(0, 6000))
        size = min(size, left)
        sizes.append(size)
        left -= size
    return sizes


def loop_of_256_frame_calls(kind, frequency, bandwidth, rate, x):
    """The thin binding, as a host would call the library."""
    state = design(kind, rate, frequency, bandwidth)
    y = np.ascontiguousarray(x, dtype=F32).copy()
    work = blockdsp.bw_work if y.ndim == 1 else blockdsp.bw_work_stereo
    for start in range(0, len(y), 256):
        assert work(state, y[start:start + 256])
    return y


def relative_db(actual, reference):
    error = np.sqrt(np.mean((actual.astype(np.float64) - reference) ** 2))
    return 20 * np.log10(error / np.sqrt(np.mean(reference ** 2)))


@pytest.mark.parametrize("index, channels, frames, seed", SPLITS)
def test_any_split_is_a_loop_of_256_frame_calls_and_follows_lfilter(
        loop, index, channels, frames, seed):
    kind, frequency, bandwidth, rate = DESIGNS[index]
    x = signal(frames, channels, seed)
    f = blockdsp.Filter(kind, frequency, bandwidth, rate=rate)
    parts, start = [], 0
    for size in chunk_sizes(frames, seed):
        parts.append(f.process(x[start:start + size]))
        start += size
    y = np.concatenate(parts)
    assert y.shape == x.shape and y.dtype == F32
    expected = loop_of_256_frame_calls(kind, frequency, bandwidth, rate, x)
    assert np.array_equal(bits(y), bits(expected))

    a0, a1, a2, b1, b2 = f.coefficients
    reference = scipy.signal.lfilter([a0, a1, a2], [1.0, b1, b2],
                                     x.astype(np.float64), axis=0)
    assert relative_db(y, reference) < -100.0


# ---- The ring-out ----------------------------------------------------------

# (kind, frequency, bandwidth, rate, channels): among them a 3 Hz highpass,
# whose ring-out swings so slowly that a whole 256-frame block can lie
# below -150 dBFS while later output rises above it again.
RINGING = [
    ("bandreject", 50.0, 10.0, 48000, 1),
    ("bandpass", 1000.0, 20.0, 48000, 2),
    ("highpass", 3.0, None, 48000, 1),
    ("lowpass", 5.0, None, 48000, 2),
    ("lowpass", 1000.0, None, 44100, 1),
    ("bandpass", 8000.0, 7000.0, 48000, 1),  # real poles
]


@pytest.mark.parametrize("kind, frequency, bandwidth, rate, channels",
                         RINGING)
def test_tail_is_the_ring_out_until_nothing_louder_than_minus_150_dbfs(
        loop, kind, frequency, bandwidth, rate, channels):
    x = signal(3000, channels, 11)
    f = blockdsp.Filter(kind, frequency, bandwidth, rate=rate)
    y = f.process(x)
    ring = f.tail()
    assert ring.shape[1:] == x.shape[1:] and len(ring) % 256 == 0
    assert 0 < len(ring) < 60 * rate
    # It ends only when no later output reaches -150 dBFS ...
    later = f.process(np.zeros((10 * rate,) + x.shape[1:], F32))
    assert np.max(np.abs(later)) < TAIL_FLOOR
    # ... it is what silence fed on as input gives, bit for bit, and it
    # leaves the filter where its last frame did (the later silence falls
    # to exact zeros once below the smallest normal float) ...
    whole = loop_of_256_frame_calls(
        kind, frequency, bandwidth, rate,
        np.concatenate([x, np.zeros_like(ring), np.zeros_like(later)]))
    ours = np.concatenate([y, ring, later])
    first = falls_to_zero_only_below_the_floor(
        ours, whole, np.concatenate([x, np.zeros_like(ring),
                                     np.zeros_like(later)]),
        f.coefficients, len(y) + len(ring))
    assert not np.any(ours[first:]) and not np.any(ours[-256:])
    # ... and not long after: the block before it still rang above a
    # floor 60 dB lower.
    assert np.max(np.abs(ring[-512:])) > TAIL_FLOOR * 1e-3
    assert len(f.tail()) == 0  # rung out already


def test_bandreject_tail_rings_out_well_past_the_first_256_frames():
    f = blockdsp.Filter("bandreject", 50.0, 10.0, rate=48000)
    tone = np.sin(2 * np.pi * 50.0 * np.arange(4800) / 48000).astype(F32)
    f.process(tone)
    ring = f.tail()
    start = np.max(np.abs(ring[:256]))
    below_60_db = np.flatnonzero(np.abs(ring) > start * 1e-3)[-1]
    assert below_60_db > 10000 and len(ring) > below_60_db


def test_tail_stops_at_60_seconds():
    # A 0.05 Hz wide notch at a rate of 1000 Hz decays by about 1.4 dB a
    # second: after 60 s it still rings far above -150 dBFS.
    f = blockdsp.Filter("bandreject", 100.0, 0.05, rate=1000)
    f.process(np.sin(2 * np.pi * 0.1 * np.arange(1000)).astype(F32))
    ring = f.tail()
    assert len(ring) == 60 * 1000
    assert np.max(np.abs(ring[-256:])) > 100 * TAIL_FLOOR


@pytest.mark.parametrize("channels, shape", [(None, (0,)), (1, (0,)),
                                             (2, (0, 2))])
def test_tail_of_a_filter_without_input_is_empty(channels, shape):
    f = blockdsp.Filter("lowpass", 1000.0, channels=channels)
    assert f.tail().shape == shape
    f.process(np.zeros(shape, F32))
    assert f.tail().shape == shape


# ---- The one-call form -----------------------------------------------------

@pytest.mark.parametrize("kind, frequency, bandwidth, rate, channels",
                         RINGING[:3])
def test_filter_is_a_fresh_filter_over_the_signal_and_its_tail(
        kind, frequency, bandwidth, rate, channels):
    x = signal(700, channels, 13)
    f = blockdsp.Filter(kind, frequency, bandwidth, rate=rate)
    expected = f.process(x)
    ring = f.tail()
    y = blockdsp.filter(x, kind, frequency, bandwidth, rate=rate)
    assert np.array_equal(bits(y), bits(expected))
    y = blockdsp.filter(x, kind, frequency, bandwidth, rate=rate, tail=True)
    assert np.array_equal(bits(y), bits(np.concatenate([expected, ring])))


# ---- Shapes -----------------------------------------------------------------

def test_stereo_is_two_mono_filters_in_every_layout():
    x = signal(1000, 2, 14)
    args = ("bandpass", 3000.0, 1000.0)
    mono = [blockdsp.filter(np.ascontiguousarray(x[:, c]), *args)
            for c in (0, 1)]
    expected = np.column_stack(mono)
    layouts = [
        blockdsp.filter(x, *args),
        blockdsp.filter(x.ravel(), *args, channels=2).reshape(-1, 2),
        blockdsp.filter(np.asfortranarray(x), *args),  # copied first
        blockdsp.filter(x.astype(np.float64), *args),
    ]
    for y in layouts:
        assert np.array_equal(bits(y), bits(expected))


def _filter(channels):
    return blockdsp.Filter("lowpass", 1000.0, channels=channels).process


def _state():
    return design("lowpass", 48000, 1000.0)


# (name, call, message)
SHAPE_REFUSALS = [
    ("mono (n, 2)", lambda: _filter(1)(np.zeros((8, 2), F32)),
     "1-D.*this filter is mono"),
    ("mono (n, 1)", lambda: _filter(None)(np.zeros((8, 1), F32)),
     r"x\[:, 0\]"),
    ("stereo (2, n)", lambda: _filter(None)(np.zeros((2, 8), F32)),
     r"x\.T\.copy\(\)"),
    ("stereo odd 1-D", lambda: _filter(2)(np.zeros(7, F32)), "even"),
    ("stereo (n, 3)", lambda: _filter(2)(np.zeros((4, 3), F32)), r"\(n, 2\)"),
    ("3-D", lambda: _filter(None)(np.zeros((2, 2, 2), F32)), "1-D"),
    ("complex", lambda: _filter(None)(np.zeros(4, complex)), "real"),
    ("stereo after mono", lambda: (lambda p: (p(np.zeros(4, F32)),
                                              p(np.zeros((4, 2), F32))))(
        _filter(None)), "1-D"),
    ("bw_work (n, 2)",
     lambda: blockdsp.bw_work(_state(), np.zeros((8, 2), F32)),
     "1-D.*bw_work_stereo"),
    ("bw_work_stereo (2, n)",
     lambda: blockdsp.bw_work_stereo(_state(), np.zeros((2, 8), F32)),
     r"buffer\.T\.copy\(\)"),
    ("bw_work_stereo odd",
     lambda: blockdsp.bw_work_stereo(_state(), np.zeros(7, F32)), "even"),
    ("bw_work_stereo strided (n, 2)",
     lambda: blockdsp.bw_work_stereo(_state(), np.zeros((2, 8), F32).T),
     "C-contiguous"),
]


@pytest.mark.parametrize("name, call, message", SHAPE_REFUSALS,
                         ids=[r[0] for r in SHAPE_REFUSALS])
def test_shape_refused(name, call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_thin_stereo_takes_frames_in_rows_as_interleaved():
    x = signal(200, 2, 15)
    rows, flat = x.copy(), x.ravel().copy()
    s1, s2 = _state(), _state()
    assert blockdsp.bw_work_stereo(s1, rows)
    assert blockdsp.bw_work_stereo(s2, flat)
    assert s1.tailFrames == s2.tailFrames == 200
    assert np.array_equal(bits(rows.ravel()), bits(flat))


# ---- Empty signals ----------------------------------------------------------

@pytest.mark.parametrize("shape, channels", [((0,), None), ((0, 2), None),
                                             ((0,), 2), ((0,), 1)])
def test_empty_signal_gives_an_empty_result_and_keeps_the_state(
        shape, channels):
    f = blockdsp.Filter("highpass", 500.0, channels=channels)
    first = f.process(signal(300, 2, 16) if channels == 2 or
                      len(shape) == 2 else signal(300, 1, 16))
    history = bytes(f._state)
    y = f.process(np.zeros(shape, F32))
    assert y.shape == shape and y.dtype == F32
    assert bytes(f._state) == history
    assert len(first) == 300


@pytest.mark.parametrize("work, shape", [
    (blockdsp.bw_work, (0,)), (blockdsp.bw_work_stereo, (0,)),
    (blockdsp.bw_work_stereo, (0, 2))])
def test_thin_filter_calls_take_empty_arrays(work, shape):
    state = _state()
    assert work(state, signal(100, 1, 17))
    history = [tuple(getattr(ch, n) for n in ("x1", "x2", "y1", "y2"))
               for ch in state.hist]
    # Empty input: nothing touched, the tail count restarts as for any
    # call with input.
    assert work(state, np.zeros(shape, F32))
    assert state.tailFrames == 0
    assert history == [tuple(getattr(ch, n) for n in ("x1", "x2", "y1", "y2"))
                       for ch in state.hist]
    assert work(state, np.ones(8, F32), frames=0)
