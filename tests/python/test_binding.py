"""The binding itself: the record's layout, the wrappers against NumPy
models of each function, and the checks that keep bad arrays away from the
library."""

import os
import subprocess
import sys

import numpy as np
import pytest

import blockdsp
from measure import design

F32 = np.float32


def bits(a):
    return np.asarray(a, dtype=F32).view(np.uint32)


def rand(n, seed):
    return np.random.default_rng(seed).uniform(-2, 2, n).astype(F32)


def step(values):
    return np.spacing(np.abs(np.asarray(values, np.float64)).astype(F32)) \
        .astype(np.float64)


def close(actual, expected, product=0.0):
    """Equal to the exact result within one float32 step of it and one of
    the product added, since the library may round a product before adding
    it and may add at either precision."""
    expected = np.asarray(expected, dtype=np.float64)
    tolerance = step(expected) + step(product) + np.finfo(F32).tiny
    return np.all(np.abs(actual.astype(np.float64) - expected) <= tolerance)


# ---- The record -------------------------------------------------------------

def test_state_history_and_tail_count_land_in_their_fields():
    state = design("lowpass", 48000, 1000.0)
    mono = rand(64, 1)
    given = mono.copy()
    assert blockdsp.bw_work(state, mono)
    assert state.tailFrames == 64
    ch = state.hist[0]
    assert (ch.x1, ch.x2) == (given[63], given[62])
    assert (ch.y1, ch.y2) == (mono[63], mono[62])
    assert (state.hist[1].x1, state.hist[1].y1) == (0.0, 0.0)

    stereo = rand(2 * 32, 2)
    given = stereo.copy()
    assert blockdsp.bw_work_stereo(state, stereo)
    assert state.tailFrames == 32
    assert (state.hist[1].x1, state.hist[1].x2) == (given[63], given[61])
    assert (state.hist[1].y1, state.hist[1].y2) == (stereo[63], stereo[61])
    assert state.hist[0].x1 == given[62]


def test_tail_ends_and_then_the_buffer_is_left_alone():
    state = design("highpass", 44100, 500.0)
    assert blockdsp.bw_work(state, rand(64, 3))
    for _ in range(4):  # 128, 192, 256, 320 frames: all still run
        assert blockdsp.bw_work(state, np.zeros(64, F32),
                                mode=blockdsp.OUTPUT)
    untouched = rand(64, 4)
    given = untouched.copy()
    assert not blockdsp.bw_work(state, untouched, mode=blockdsp.OUTPUT)
    assert np.array_equal(bits(untouched), bits(given))
    assert state.tailFrames == 320


def test_mode_zero_needs_no_buffer():
    state = design("lowpass", 48000, 1000.0)
    assert blockdsp.bw_work(state, None, mode=0, frames=10)
    assert state.tailFrames == 10


# ---- Buffer operations and mixing against NumPy ----------------------------

@pytest.mark.parametrize("n", [0, 1, 2, 3, 4, 5, 7, 8, 9, 255])
def test_buffer_operations(n):
    size = n + 3  # the samples past n must not change
    src, dst0 = rand(size, n), rand(size, n + 100)
    tail = slice(n, None)

    d = dst0.copy()
    blockdsp.zero(d, n)
    assert np.array_equal(bits(d[:n]), np.zeros(n, np.uint32))
    assert np.array_equal(bits(d[tail]), bits(dst0[tail]))

    special = src.copy()
    special[:min(n, 2)] = np.array([-0.0, 0.0], F32)[:min(n, 2)]
    special.view(np.uint32)[0:min(n, 1)] = 0x7FC01234  # a NaN with payload
    d = dst0.copy()
    blockdsp.copy(d, special, n=n)
    assert np.array_equal(bits(d[:n]), bits(special[:n]))
    assert np.array_equal(bits(d[tail]), bits(dst0[tail]))

    product = src * np.float64(1.5)
    for name, gain, model, added in [
            ("copy", -0.75, src * np.float64(-0.75), 0.0),
            ("add", None, dst0.astype(np.float64) + src, 0.0),
            ("add", 1.5, dst0 + product, product[:n])]:
        d = dst0.copy()
        getattr(blockdsp, name)(d, src, gain, n)
        assert close(d[:n], model[:n], added), name
        assert np.array_equal(bits(d[tail]), bits(dst0[tail])), name

    d = dst0.copy()
    blockdsp.amp(d, 0.25, n)
    assert close(d[:n], dst0[:n] * np.float64(0.25))
    assert np.array_equal(bits(d[tail]), bits(dst0[tail]))


@pytest.mark.parametrize("frames", [0, 1, 2, 3, 4, 5, 64])
def test_stereo_mixing(frames):
    size = frames + 2
    mono, stereo = rand(size, frames), rand(2 * size, frames + 1)
    dst0 = rand(2 * size, frames + 2)
    both = np.repeat(mono[:frames].astype(np.float64), 2)
    left_right = np.column_stack([mono[:frames] * np.float64(0.5),
                                  mono[:frames] * np.float64(-2.0)]).ravel()
    cases = [
        ((mono,), both),
        ((mono, 0.3), np.repeat(mono[:frames] * np.float64(F32(0.3)), 2)),
        ((mono, 0.5, -2.0), left_right),
    ]
    for args, added in cases:
        d = dst0.copy()
        blockdsp.add_m2s(d, *args, frames=frames)
        assert close(d[:2 * frames], dst0[:2 * frames] + added, added), \
            args[1:]
        assert np.array_equal(bits(d[2 * frames:]), bits(dst0[2 * frames:]))

    d = dst0.copy()
    blockdsp.add_s2s(d, stereo, 0.75, frames)
    added = stereo[:2 * frames] * np.float64(0.75)
    assert close(d[:2 * frames], dst0[:2 * frames] + added, added)
    assert np.array_equal(bits(d[2 * frames:]), bits(dst0[2 * frames:]))


def test_same_buffer_as_source_and_destination():
    a = rand(9, 5)
    expected = a.astype(np.float64) * 2
    blockdsp.add(a, a)
    assert close(a, expected)
    s = rand(10, 6)
    expected, added = s * np.float64(1.5), s * np.float64(0.5)
    blockdsp.add_s2s(s, s, 0.5)
    assert close(s, expected, added)


def test_counts_default_to_the_whole_array():
    d = np.ones(6, F32)
    blockdsp.add_m2s(d, np.array([1, 2, 3], F32))
    assert d.tolist() == [2, 2, 3, 3, 4, 4]
    state = design("lowpass", 48000, 1000.0)
    blockdsp.bw_work_stereo(state, np.zeros(6, F32))
    assert state.tailFrames == 3


# ---- Refused arguments --------------------------------------------------------

def _refusals():
    good, state = np.zeros(8, F32), blockdsp.CBWState()
    readonly = np.zeros(8, F32)
    readonly.flags.writeable = False
    wide = np.zeros(8, np.float64)
    swapped = np.zeros(8, F32).astype(">f4")
    strided = np.zeros(16, F32)[::2]
    return [
        ("float64", lambda: blockdsp.zero(wide), "dtype float32"),
        ("byte order", lambda: blockdsp.amp(swapped, 2.0), "dtype float32"),
        ("list", lambda: blockdsp.zero([0.0] * 8), "numpy.ndarray"),
        ("strided", lambda: blockdsp.copy(good, strided), "C-contiguous"),
        ("read-only dst", lambda: blockdsp.add(readonly, good), "read-only"),
        ("count too long", lambda: blockdsp.zero(good, 9), "fewer than"),
        ("short src", lambda: blockdsp.copy(good, good[:4]), "fewer than"),
        ("negative count", lambda: blockdsp.amp(good, 2.0, -1), "between"),
        ("huge count", lambda: blockdsp.zero(good, 2**32), "between"),
        ("float count", lambda: blockdsp.zero(good, 2.0), "integer"),
        ("partial overlap",
         lambda: blockdsp.copy(good[1:], good[:-1]), "overlap"),
        ("m2s same buffer",
         lambda: blockdsp.add_m2s(good, good[:4]), "overlap"),
        ("odd stereo", lambda: blockdsp.add_s2s(good[:7], good[:7], 1.0),
         "even number"),
        ("short mono source",
         lambda: blockdsp.add_m2s(good, np.zeros(3, F32)), "fewer than"),
        ("three gains",
         lambda: blockdsp.add_m2s(good, np.zeros(4, F32), 1, 2, 3),
         "at most two"),
        ("gain not a number", lambda: blockdsp.amp(good, "loud"), "number"),
        ("work too long",
         lambda: blockdsp.bw_work(state, good, frames=9), "fewer than"),
        ("stereo too long",
         lambda: blockdsp.bw_work_stereo(state, good, frames=5),
         "fewer than"),
        ("read-only output",
         lambda: blockdsp.bw_work(state, readonly), "read-only"),
        ("missing buffer",
         lambda: blockdsp.bw_work(state, None, frames=4), "needs a buffer"),
        ("not a state",
         lambda: blockdsp.bw_init_lowpass(object(), 100.0), "CBWState"),
        ("rate not an integer", lambda: blockdsp.init(44100.0), "integer"),
    ]


@pytest.mark.parametrize("name, call, message", _refusals(),
                         ids=[r[0] for r in _refusals()])
def test_refused_with_value_error(name, call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_read_only_input_is_fine_where_nothing_is_written():
    readonly = rand(8, 9)
    readonly.flags.writeable = False
    d = np.zeros(8, F32)
    blockdsp.copy(d, readonly)
    state = design("lowpass", 48000, 1000.0)
    assert blockdsp.bw_work(state, readonly, mode=blockdsp.INPUT)
    assert np.array_equal(d, readonly)


def test_a_wrong_library_path_is_reported_on_import():
    env = dict(os.environ, BLOCKDSP_LIBRARY="/nonexistent/libblockdsp.so.1")
    result = subprocess.run([sys.executable, "-c", "import blockdsp"],
                            env=env, capture_output=True, text=True)
    assert result.returncode != 0
    assert "BLOCKDSP_LIBRARY" in result.stderr
    assert "/nonexistent/libblockdsp.so.1" in result.stderr
