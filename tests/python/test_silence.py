"""Silence after a signal ends in exact zeros: blockdsp.Filter keeps
feeding zeros as input while the exact ring-out can still put out a float
other than 0, then lets the library's tail rule end it. Signals x designs
x channels x the two loops, each against a loop of 256-frame calls with
input (bit for bit before the zeros) and against the same filter in double
(zeros only where its ring-out rounds to 0, and not long after).
A band-reject filter's notch depth: refused, warned or silent by its depth
at the centre, against the depth measured through the library."""

import warnings

import numpy as np
import pytest

import blockdsp
from blockdsp import design as rule
from blockdsp.filtering import SILENCE_FLOOR
from measure import (design, falls_to_zero_only_below_the_floor, in_double,
                     impulse_response, response_at)

F32 = np.float32

# (kind, frequency, bandwidth, rate, seconds of silence that are enough)
DESIGNS = [
    ("lowpass", 1000.0, None, 48000, 0.3),
    ("highpass", 30000.0, None, 96000, 0.3),
    ("bandpass", 1000.0, 20.0, 48000, 2.0),
    ("bandreject", 50.0, 10.0, 48000, 4.0),
    ("bandpass", 100.0, 2000.0, 48000, 4.0),  # real poles, one slow
    ("highpass", 3.0, None, 48000, 8.0),  # near the lowest usable cutoff
    ("lowpass", 10.0, None, 192000, 3.0),  # rings at about FLT_MIN in float
]


def noise(frames, channels, seed, scale=0.5):
    x = np.random.default_rng(seed).standard_normal((frames, channels))
    return (x * scale).astype(F32)


def tone(frames, channels, frequency, rate):
    t = np.arange(frames) / rate
    return np.repeat(np.sin(2 * np.pi * frequency * t)[:, None], channels,
                     axis=1).astype(F32)


def zeros(frames, channels):
    return np.zeros((frames, channels), F32)


# (name, signal(frames of silence, channels, design frequency, rate):
#  the pieces, each starting with sound and ending with silence but the
#  last, which may be all sound)
SIGNALS = [
    ("noise, then silence",
     lambda s, c, f, r: [np.concatenate([noise(r // 20, c, 1), zeros(s, c)])]),
    ("tone, then silence",
     lambda s, c, f, r: [np.concatenate([tone(r // 20, c, f, r),
                                         zeros(s, c)])]),
    ("an impulse, then silence",
     lambda s, c, f, r: [np.concatenate([np.ones((1, c), F32),
                                         zeros(s, c)])]),
    ("sounds again after the zeros",
     lambda s, c, f, r: [np.concatenate([noise(r // 50, c, 2), zeros(s, c)]),
                         np.concatenate([noise(r // 100, c, 3),
                                         zeros(s, c)])]),
    ("silence from the start", lambda s, c, f, r: [zeros(r // 10, c)]),
    ("gaps shorter than the ring-out",
     lambda s, c, f, r: [np.concatenate(
         [np.concatenate([noise(500, c, k), zeros(300, c)])
          for k in range(20)] + [noise(500, c, 20)])]),
    ("subnormal hiss", lambda s, c, f, r: [noise(s, c, 4, 1e-42)]),
]


def thin_loop(kind, frequency, bandwidth, rate, x):
    state = design(kind, rate, frequency, bandwidth)
    y = np.ascontiguousarray(x).copy()
    work = blockdsp.bw_work if y.shape[1] == 1 else blockdsp.bw_work_stereo
    for start in range(0, len(y), 256):
        assert work(state, y[start:start + 256].reshape(-1))
    return y


def sound_ends(piece):
    """The frame after the last non-zero input frame."""
    loud = np.flatnonzero(np.any(piece != 0, axis=1))
    return int(loud[-1]) + 1 if loud.size else 0


def splits(frames, seed):
    if seed is None:
        return [frames]
    rng = np.random.default_rng(seed)
    sizes, left = [], frames
    while left:
        size = min(left, int(rng.choice([1, 255, 256, 257, 3000, 40000])))
        sizes.append(size)
        left -= size
    return sizes


@pytest.mark.parametrize("split", [None, 7], ids=["one call", "split"])
@pytest.mark.parametrize("channels", [1, 2])
@pytest.mark.parametrize("signal", SIGNALS, ids=[s[0] for s in SIGNALS])
@pytest.mark.parametrize("kind, frequency, bandwidth, rate, seconds",
                         DESIGNS)
def test_silence_ends_in_exact_zeros_only_once_the_ring_out_rounds_to_0(
        loop, kind, frequency, bandwidth, rate, seconds, signal, channels,
        split):
    pieces = signal[1](int(seconds * rate), channels, frequency, rate)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rule.ShallowNotchWarning)
        f = blockdsp.Filter(kind, frequency, bandwidth, rate=rate,
                            channels=channels)
    x = np.concatenate(pieces)
    parts, start = [], 0
    for size in splits(len(x), split):
        part = x[start:start + size]
        parts.append(f.process(part[:, 0] if channels == 1 else part))
        start += size
    ours = np.concatenate(parts).reshape(len(x), channels)

    start = 0
    for piece in pieces:
        # Each piece from the history its silence ended with: cleared, or
        # never touched (sound to the end, or zeros that never sounded).
        got = ours[start:start + len(piece)]
        reference = thin_loop(kind, frequency, bandwidth, rate, piece)
        quiet_from = sound_ends(piece)
        first = falls_to_zero_only_below_the_floor(
            got, reference, piece, f.coefficients, quiet_from)
        if quiet_from < len(piece):
            # Every silence here is long enough: it ends in zeros, soon
            # after the exact ring-out has fallen below the floor (within
            # 0.1 s: an envelope's peaks come once a period; 256 frames in
            # the silent mode, and the calls around them).
            assert not np.any(got[-256:])
            exact = np.abs(in_double(f.coefficients, piece))
            loud = np.flatnonzero(np.any(exact >= SILENCE_FLOOR, axis=1))
            below = int(loud[-1]) + 1 if loud.size else 0
            assert sound_ends(got) <= max(below, quiet_from) + 768 + rate // 10
            assert sound_ends(got) <= first
        start += len(piece)


def test_silence_is_measured_again_after_a_retune():
    # A retune in the middle of a silence: the new design rings out by its
    # own poles, and the zeros still come.
    f = blockdsp.Filter("bandpass", 1000.0, 20.0)
    f.process(noise(4800, 1, 5)[:, 0])
    f.process(np.zeros(4000, F32))
    f.retune(frequency=2000.0, bandwidth=40.0)
    y = f.process(np.zeros(5 * 48000, F32))
    assert np.max(np.abs(y[:256])) > 1e-6 and not np.any(y[-256:])


def test_reset_silences_at_once():
    f = blockdsp.Filter("lowpass", 1000.0)
    f.process(noise(1000, 1, 6)[:, 0])
    f.reset()
    y = f.process(np.zeros(1000, F32))
    assert not np.any(y) and f._state.tailFrames > 256


# ---- Notch depth -----------------------------------------------------------

def measured_depth_db(frequency, bandwidth, rate):
    """The loss at the centre measured through the library: its impulse
    response (64 s of it for a narrow notch) at the centre frequency."""
    state = blockdsp.CBWState()  # designed unchecked: refused ones too
    rule.design_into(state, "bandreject", frequency, bandwidth, rate)
    length = min(2 ** 22, max(16384, int(40 * rate / bandwidth)))
    h = impulse_response(state, length)
    return -20 * np.log10(abs(response_at(h, frequency, rate)))


# (centre, bandwidth, rate, outcome): the docs' hum notch (50 Hz, 10 Hz) and its
# neighbours, from a refused one to ones too deep to warn about.
NOTCHES = [
    (50.0, 10.0, 48000, "warned"),  # 38.1 dB
    (50.0, 10.0, 44100, "warned"),  # 43.1 dB
    (50.0, 10.0, 96000, "warned"),  # 27.0 dB
    (50.0, 0.5, 48000, "warned"),  # 20.8 dB
    (7.661, 4.935, 48000, "refused"),  # 19.7 dB
    (46.98, 0.346, 48000, "refused"),  # 20.0 dB, just below
    (1000.0, 100.0, 48000, "silent"),  # 103.6 dB
    (3000.0, 500.0, 44100, "silent"),
]


@pytest.mark.parametrize("frequency, bandwidth, rate, outcome", NOTCHES)
def test_notch_depth_at_the_centre_decides_refusal_or_warning(
        frequency, bandwidth, rate, outcome):
    depth = rule.notch_depth_db("bandreject", frequency, bandwidth, rate)
    if depth < 80:  # deeper, the measured response is rounding noise
        assert abs(measured_depth_db(frequency, bandwidth, rate) - depth) \
            < 0.5
    assert (depth < rule.NOTCH_FLOOR_DB) == (outcome == "refused")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        if outcome == "refused":
            with pytest.raises(ValueError,
                               match="notch is only %.1f dB" % depth):
                blockdsp.Filter("bandreject", frequency, bandwidth, rate=rate)
            return
        blockdsp.Filter("bandreject", frequency, bandwidth, rate=rate)
    shallow = [w for w in caught
               if issubclass(w.category, blockdsp.ShallowNotchWarning)]
    if outcome == "silent":
        assert not shallow
    else:
        assert len(shallow) == 1
        assert "only %.1f dB deep" % depth in str(shallow[0].message)
        assert shallow[0].filename == __file__  # points at the caller


@pytest.mark.parametrize("kind, frequency, bandwidth",
                         [("lowpass", 1000.0, None),
                          ("bandpass", 50.0, 10.0)])
def test_only_band_reject_filters_have_a_notch(kind, frequency, bandwidth):
    assert rule.notch_depth_db(kind, frequency, bandwidth, 48000) is None
