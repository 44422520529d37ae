"""blockdsp.Filter as a program uses it: the design is read-only and
retune() redesigns it keeping the history (against the thin binding doing
what a plugin does); integer dtypes are refused with a conversion that
works; threads, each with a Filter or sharing one; and the compiled loop
against the Python loop and the 256-frame library calls."""

import hashlib
import os
import threading

import numpy as np
import pytest

import blockdsp
import blockdsp.filtering
from measure import design

F32 = np.float32


def bits(a):
    return np.ascontiguousarray(a, dtype=F32).view(np.uint32)


def noise(frames, channels, seed):
    x = np.random.default_rng(seed).standard_normal((frames, channels)) * 0.5
    return (x[:, 0] if channels == 1 else x).astype(F32)


def thin_loop(state, x):
    """x through the thin binding in 256-frame calls, in place."""
    work = blockdsp.bw_work if x.ndim == 1 else blockdsp.bw_work_stereo
    for start in range(0, len(x), 256):
        assert work(state, x[start:start + 256])
    return x


# ---- The design is read-only ----------------------------------------------

ATTRIBUTES = [("kind", "highpass"), ("frequency", 4000.0),
              ("bandwidth", 10.0), ("rate", 96000), ("channels", 2)]


@pytest.mark.parametrize("name, value", ATTRIBUTES,
                         ids=[a[0] for a in ATTRIBUTES])
def test_assigning_the_design_is_refused_and_changes_nothing(name, value):
    f = blockdsp.Filter("bandpass", 1000.0, 100.0, rate=48000, channels=1)
    before = (repr(f), f.coefficients, getattr(f, name))
    with pytest.raises(AttributeError, match="read-only.*retune"):
        setattr(f, name, value)
    assert (repr(f), f.coefficients, getattr(f, name)) == before


def test_no_new_attributes_either():
    f = blockdsp.Filter("lowpass", 1000.0)
    with pytest.raises(AttributeError):
        f.cutoff = 2000.0  # a misspelt design change must not pass silently


# (kind, design, retune arguments, design after it)
RETUNES = [
    ("lowpass", (1000.0, None, 48000), {"frequency": 4000.0},
     (4000.0, None, 48000)),
    ("lowpass", (1000.0, None, 48000), {"frequency": 4000.0, "rate": 96000},
     (4000.0, None, 96000)),
    ("highpass", (200.0, None, 44100), {"rate": 48000}, (200.0, None, 48000)),
    ("bandpass", (1000.0, 200.0, 48000), {"bandwidth": 50.0},
     (1000.0, 50.0, 48000)),
    ("bandreject", (3000.0, 500.0, 48000), {"frequency": 5000.0},
     (5000.0, 500.0, 48000)),
    ("bandreject", (3000.0, 500.0, 48000),
     {"frequency": 6000.0, "bandwidth": 2000.0, "rate": 44100},
     (6000.0, 2000.0, 44100)),
]


@pytest.mark.parametrize("kind, before, change, after", RETUNES)
@pytest.mark.parametrize("channels", [1, 2])
def test_retune_redesigns_and_keeps_the_history(loop, kind, before, change,
                                                after, channels):
    x = noise(3000, channels, 1)
    f = blockdsp.Filter(kind, before[0], before[1], rate=before[2])
    y = np.concatenate([f.process(x[:1000]), retuned(f, change, x[1000:])])
    assert (f.frequency, f.bandwidth, f.rate) == after
    band = ", %g" % after[1] if after[1] else ""
    assert repr(f) == "blockdsp.Filter(%r, %g%s, rate=%d)" % (
        kind, after[0], band, after[2])

    # A plugin: the record designed again between blocks, not reset.
    state = design(kind, before[2], before[0], before[1])
    first = thin_loop(state, x[:1000].copy())
    blockdsp.init(after[2])
    init = getattr(blockdsp, "bw_init_" + kind)
    init(state, *[v for v in after[:2] if v is not None])
    expected = np.concatenate([first, thin_loop(state, x[1000:].copy())])
    assert np.array_equal(bits(y), bits(expected))
    assert f.coefficients == state.coefficients()


def retuned(f, change, rest):
    f.retune(**change)
    return f.process(rest)


# (kind, design, refused retune, message)
REFUSED_RETUNES = [
    ("lowpass", (1000.0, None), {"frequency": 30000.0}, "half the rate"),
    ("lowpass", (1000.0, None), {"frequency": 0.5}, "lowest cutoff"),
    ("lowpass", (1000.0, None), {"bandwidth": 10.0}, "no bandwidth"),
    ("lowpass", (1000.0, None), {"rate": 0}, "sample rate"),
    ("bandreject", (50.0, 10.0), {"frequency": 7.661, "bandwidth": 4.935},
     "notch is only 19.7 dB"),
    ("bandpass", (1000.0, 100.0), {"frequency": "high"}, "number"),
]


@pytest.mark.parametrize("kind, before, change, message", REFUSED_RETUNES)
def test_a_refused_retune_leaves_the_filter_as_it_was(kind, before, change,
                                                      message):
    f = blockdsp.Filter(kind, *before, rate=48000)
    f.process(noise(300, 1, 2))
    record = bytes(f._state)
    design_before = (f.frequency, f.bandwidth, f.rate, repr(f))
    with pytest.raises(ValueError, match=message):
        f.retune(**change)
    assert bytes(f._state) == record
    assert (f.frequency, f.bandwidth, f.rate, repr(f)) == design_before


# ---- Dtypes ----------------------------------------------------------------

INTEGER_DTYPES = [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16,
                  np.uint32]


@pytest.mark.parametrize("dtype", INTEGER_DTYPES,
                         ids=[np.dtype(t).name for t in INTEGER_DTYPES])
def test_integer_samples_are_refused_with_a_conversion_to_full_scale(dtype):
    info = np.iinfo(dtype)
    x = np.array([info.min, info.max, (int(info.min) + int(info.max) + 1)
                  // 2], dtype=dtype)
    f = blockdsp.Filter("lowpass", 1000.0)
    with pytest.raises(ValueError, match="integer") as refusal:
        f.process(x)
    assert f.channels is None  # nothing was taken from the refused signal
    advice = str(refusal.value).rsplit("full-scale PCM ", 1)[1]
    converted = eval(advice, {"np": np, "x": x})
    assert converted.dtype == F32
    # The most negative sample is -1.0, the middle 0, the top just below 1.
    assert converted[0] == -1.0 and converted[2] == 0.0
    assert 0.99 < converted[1] <= 1.0
    with pytest.raises(ValueError, match="integer"):
        blockdsp.filter(x, "lowpass", 1000.0)


@pytest.mark.parametrize("dtype", [bool, complex, object, "U1"])
def test_other_non_float_samples_are_refused(dtype):
    with pytest.raises(ValueError, match="x "):
        blockdsp.Filter("lowpass", 1000.0).process(np.zeros(4, dtype=dtype))


@pytest.mark.parametrize("dtype", [np.float16, np.float32, np.float64,
                                   np.longdouble])
def test_float_samples_of_any_width_are_filtered_as_float32(dtype):
    x = noise(600, 2, 3).astype(dtype)
    y = blockdsp.filter(x, "highpass", 300.0)
    assert y.dtype == F32
    expected = blockdsp.filter(x.astype(F32), "highpass", 300.0)
    assert np.array_equal(bits(y), bits(expected))


# ---- Threads -----------------------------------------------------------------

def test_sixteen_threads_with_a_filter_each_match_serial_work():
    kinds = [("lowpass", 1000.0, None), ("highpass", 80.0, None),
             ("bandpass", 3000.0, 800.0), ("bandreject", 1000.0, 100.0)]
    jobs = [(kinds[i % 4], 1 + i % 2, i) for i in range(16)]
    signals = [noise(48000 + 997 * i, ch, i) for (_, ch, i) in jobs]

    def work(job, x):
        (kind, frequency, bandwidth), _, seed = job
        f = blockdsp.Filter(kind, frequency, bandwidth)
        parts = np.array_split(x, 1 + seed % 5)
        return np.concatenate([f.process(p) for p in parts] + [f.tail()])

    serial = [work(job, x) for job, x in zip(jobs, signals)]
    results = [None] * 16
    start = threading.Barrier(16)

    def run(i):
        start.wait()
        results[i] = work(jobs[i], signals[i])

    threads = [threading.Thread(target=run, args=(i,)) for i in range(16)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for got, expected in zip(results, serial):
        assert np.array_equal(bits(got), bits(expected))


@pytest.mark.parametrize("channels", [1, 2])
def test_one_filter_shared_by_threads_runs_each_call_as_if_alone(
        loop, channels):
    # Every call gives the same piece; run one after another, the calls
    # give the pieces of a serial run, in some order. Calls that
    # overlapped on the record would give outputs that serial work never
    # gives.
    piece = noise(25600, channels, 4)
    calls = 8 * 12
    serial_filter = blockdsp.Filter("bandpass", 2000.0, 500.0)
    serial = sorted(digest(serial_filter.process(piece))
                    for _ in range(calls))
    shared = blockdsp.Filter("bandpass", 2000.0, 500.0)
    got = []
    start = threading.Barrier(8)

    def run():
        start.wait()
        for _ in range(calls // 8):
            got.append(digest(shared.process(piece)))

    threads = [threading.Thread(target=run) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(got) == serial


def digest(y):
    return hashlib.sha256(bits(y).tobytes()).hexdigest()


# ---- The compiled loop ---------------------------------------------------------

def test_the_loop_that_blockdsp_loop_names_is_the_one_in_use():
    named = os.environ.get("BLOCKDSP_LOOP")
    if named is None:
        pytest.skip("BLOCKDSP_LOOP is not set")
    assert blockdsp.library.loop_path == (named or None)
    assert (blockdsp.filtering._compiled is None) == (not named)


# (kind, frequency, bandwidth, rate, channels, frames): lengths around the
# 256-frame calls, and 10 s at 48 kHz.
LOOPS = [
    ("lowpass", 1000.0, None, 48000, 1, 1),
    ("highpass", 500.0, None, 44100, 2, 255),
    ("bandpass", 5000.0, 2000.0, 96000, 1, 256),
    ("bandreject", 3000.0, 500.0, 44100, 2, 257),
    ("lowpass", 20000.0, None, 44100, 1, 48000),
    ("bandpass", 440.0, 200.0, 48000, 2, 480000),
    ("highpass", 30.0, None, 48000, 1, 480000),
]


@pytest.mark.parametrize("kind, frequency, bandwidth, rate, channels, frames",
                         LOOPS)
def test_both_loops_make_the_256_frame_calls(loop, kind, frequency, bandwidth,
                                             rate, channels, frames):
    x = noise(frames, channels, frames)
    x[frames // 3: frames // 3 + 700] = 0.0  # silence shorter than a ring
    y = blockdsp.filter(x, kind, frequency, bandwidth, rate=rate)
    expected = thin_loop(design(kind, rate, frequency, bandwidth), x.copy())
    assert np.array_equal(bits(y), bits(expected))
