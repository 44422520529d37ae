#!/usr/bin/env python3
"""Draws how far the library's filters are from their intended gain at low
frequencies, measured through the library itself.

    plot_accuracy.py [--output DIR] [--points-per-octave N]

writes DIR/accuracy.png (default DIR: docs/ of the source tree): for each
filter type, the error of the gain at the cutoff (bandpass: the centre;
band-reject: the worse band edge) against the double-precision design, over
the cutoff or centre frequency, at 44.1, 48, 96 and 192 kHz.

Each point designs the filter through the library (without the module's
checks, which would refuse the worst of them) and runs a cosine and a sine
at the check frequency through it as the two channels of one stereo
signal, in 256-frame calls, until the start-up transient has decayed; the
gain is then the mean of output / input, with left + j right as complex
samples, over half as many frames again. Designs whose stored coefficients
are unstable are not run; they are marked along the top.
"""

import argparse
import ctypes
import math
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

SOURCE_TREE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE_TREE / "python"))
import blockdsp  # noqa: E402
from blockdsp import design  # noqa: E402
from blockdsp import library as lib  # noqa: E402

RATES = (44100, 48000, 96000, 192000)
# (title, kind, Q or None): the band filters at bandwidth = centre / Q.
TYPES = [
    ("Lowpass (at the cutoff)", "lowpass", None),
    ("Highpass (at the cutoff)", "highpass", None),
    ("Bandpass, Q = 2 (at the centre)", "bandpass", 2.0),
    ("Band-reject, Q = 2 (at the worse band edge)", "bandreject", 2.0),
]
LOWEST_HZ = 1.0
BLOCK = blockdsp.filtering.BLOCK_FRAMES  # the tail length (include/blockdsp.h)
MAX_FRAMES = 1 << 20  # the longest a start-up transient is waited for
FLOOR_DB = 1e-6  # errors below this are drawn at it
PNG = {"dpi": 110, "metadata": {"Software": None}}


def settling_frames(coefficients):
    """Frames for the transient to fall by 10^-7, from the pole radius."""
    radius = max(abs(np.roots([1.0, coefficients[3], coefficients[4]])))
    if radius <= 0.0:
        return BLOCK
    frames = math.log(1e-7) / math.log(radius) if radius < 1.0 else math.inf
    return int(min(MAX_FRAMES, max(4 * BLOCK, frames)))


def measured_gain_db(state, frequency, rate, settle):
    """|H| at `frequency` of the filter in `state`, by running a cosine
    (left) and a sine (right) through it: `settle` frames, then half as
    many again over which output / input is averaged (the float history
    makes the gain wander a little from frame to frame)."""
    frames = -(-(settle + settle // 2) // BLOCK) * BLOCK
    n = np.arange(frames, dtype=np.float64)
    phase = 2.0 * np.pi * frequency / rate * n
    signal = np.empty((frames, 2), dtype=np.float32)
    signal[:, 0] = np.cos(phase)
    signal[:, 1] = np.sin(phase)
    given = signal[settle:].astype(np.float64)
    lib.DSP_BW_Reset(state)
    base = signal.ctypes.data
    for start in range(0, frames, BLOCK):
        lib.DSP_BW_WorkStereo(
            state, ctypes.cast(base + 8 * start,
                               ctypes.POINTER(ctypes.c_float)), BLOCK, 3)
    out = signal[settle:].astype(np.float64)
    # Output = H e^(jwn) for input e^(jwn) = cos + j sin.
    ratio = (out[:, 0] + 1j * out[:, 1]) / (given[:, 0] + 1j * given[:, 1])
    return 20.0 * math.log10(abs(np.mean(ratio)))


def error_db(kind, frequency, bandwidth, rate):
    """The measured gain error in dB (the worst check point), or None for
    an unstable stored design."""
    state = blockdsp.CBWState()
    design.design_into(state, kind, frequency, bandwidth, rate)
    stored = state.coefficients()
    if not design.is_stable(stored):
        return None
    exact = design.exact_coefficients(kind, frequency, bandwidth, rate)
    settle = settling_frames(stored)
    worst = 0.0
    for point in design.check_points(kind, frequency, bandwidth, rate):
        error = measured_gain_db(state, point, rate, settle) - \
            design.gain_db(exact, point, rate)
        worst = max(worst, abs(error))
    return worst


def frequencies(rate, kind, q, per_octave):
    top = rate / 2.0
    if q:  # both band edges inside (0, rate/2)
        top = rate / 2.0 / (1.0 + 0.5 / q)
    count = int(math.log2(top / LOWEST_HZ) * per_octave)
    return LOWEST_HZ * 2.0 ** (np.arange(count) / per_octave)


def plot(path, per_octave):
    figure, axes = plt.subplots(2, 2, figsize=(11, 7.5), sharex=True,
                                sharey=True)
    for axis, (title, kind, q) in zip(axes.flat, TYPES):
        for row, rate in enumerate(RATES):
            xs, ys, unstable = [], [], []
            for f in frequencies(rate, kind, q, per_octave):
                f = float(np.float32(f))
                error = error_db(kind, f, f / q if q else None, rate)
                if error is None:
                    unstable.append(f)
                else:
                    xs.append(f)
                    ys.append(max(error, FLOOR_DB))
            line, = axis.loglog(xs, ys, label="%g kHz" % (rate / 1000))
            if unstable:
                axis.plot(unstable, [600.0 / 2.0 ** row] * len(unstable),
                          "|", color=line.get_color(), markersize=5)
        for level, style in ((0.1, ":"), (0.5, "--"), (1.0, ":")):
            axis.axhline(level, color="black", linewidth=0.8, linestyle=style)
        axis.set_title(title)
        axis.set_xlim(LOWEST_HZ, 100000)
        axis.set_ylim(FLOOR_DB, 1500)
        axis.text(1.05, 800, "unstable:", fontsize=7, va="bottom")
        axis.grid(True, which="major", alpha=0.3)
        axis.legend(loc="lower left", fontsize=8)
    for axis in axes[1]:
        axis.set_xlabel("cutoff or centre frequency (Hz)")
    for axis in axes[:, 0]:
        axis.set_ylabel("|gain error| (dB)")
    figure.suptitle("Gain of the stored float design against the double "
                    "design, measured through the library\n(ticks at the "
                    "top: unstable, not run; dashed: 0.5 dB, the limit for "
                    "a usable design; dotted: 0.1 and 1 dB)")
    figure.tight_layout()
    figure.savefig(path, **PNG)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--output", type=Path, default=SOURCE_TREE / "docs",
                        help="directory for accuracy.png (default: docs/)")
    parser.add_argument("--points-per-octave", type=int, default=8,
                        help="frequencies measured per octave (default 8)")
    args = parser.parse_args()
    args.output.mkdir(parents=True, exist_ok=True)
    plot(args.output / "accuracy.png", args.points_per_octave)
    print("wrote %s (library: %s)" % (args.output / "accuracy.png",
                                      blockdsp.library_path))


if __name__ == "__main__":
    main()
