"""Shared by the tests: designing a filter and measuring its response."""

import numpy as np
import scipy.signal

import blockdsp
from blockdsp.filtering import SILENCE_FLOOR

def design(kind, sample_rate, frequency, bandwidth=None):
    """A fresh, reset CBWState of the given kind."""
    blockdsp.init(sample_rate)
    state = blockdsp.CBWState()
    if kind in ("lowpass", "highpass"):
        getattr(blockdsp, "bw_init_" + kind)(state, frequency)
    else:
        getattr(blockdsp, "bw_init_" + kind)(state, frequency, bandwidth)
    blockdsp.bw_reset(state)
    return state


def impulse_response(state, length=16384):
    """The filter's response to a unit impulse, run as a host would: in
    calls of 256 frames (a longer call would clear the history)."""
    signal = np.zeros(length, dtype=np.float32)
    signal[0] = 1.0
    for start in range(0, length, 256):
        assert blockdsp.bw_work(state, signal[start:start + 256])
    return signal


def response_at(h, frequency, sample_rate):
    """The transfer function of impulse response h at `frequency` hertz."""
    w = 2.0 * np.pi * np.asarray(frequency, dtype=np.float64) / sample_rate
    n = np.arange(len(h))
    return np.exp(-1j * np.multiply.outer(w, n)) @ h.astype(np.float64)


def stored_coefficients(state):
    """(b, a) of the stored coefficients in SciPy's convention."""
    return ([state.a0, state.a1, state.a2], [1.0, state.b1, state.b2])


def in_double(coefficients, x):
    """x through the stored coefficients with every value in double: the
    exact filter the floats describe, from silence."""
    a0, a1, a2, b1, b2 = coefficients
    return scipy.signal.lfilter([a0, a1, a2], [1.0, b1, b2],
                                np.asarray(x, np.float64), axis=0)


def falls_to_zero_only_below_the_floor(ours, reference, x, coefficients,
                                       silent_from):
    """Checks that `ours` is `reference` (x through a loop of 256-frame
    calls with input) bit for bit, except that from some frame on, within
    the silent input from frame `silent_from`, it is exact zeros, where x
    through the filter in double (in_double) stays below twice
    SILENCE_FLOOR: the exact ring-out rounds to 0 there (the double and
    the float recurrence part by their rounding). Returns that frame
    (len(ours) if none)."""
    ours = ours.reshape(len(ours), -1)
    reference = reference.reshape(len(reference), -1)
    differs = np.flatnonzero(np.any(ours.view(np.uint32) !=
                                    reference.view(np.uint32), axis=1))
    if not differs.size:
        return len(ours)
    first = int(differs[0])
    assert first >= silent_from, "changed before the silence"
    assert not np.any(ours[first:]), "not all zero from the first change"
    exact = in_double(coefficients, x)
    assert np.max(np.abs(exact[first:])) < 2 * SILENCE_FLOOR, \
        "zero where the exact ring-out does not round to 0"
    return first
