"""Shared by the tests: designing a filter and measuring its response."""

import numpy as np

import blockdsp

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
