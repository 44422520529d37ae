#!/usr/bin/env python3
"""Draws what the library's filters do, measured through the library itself.

    plot_response.py [--output DIR]

writes into DIR (default: docs/ of the source tree)
  response.png  the magnitude response (dB over log frequency) of the four
                filter types at a few settings, with the -3 dB line;
  ringout.png   a filter ringing out after its input stops, in 64-frame
                blocks, up to the frame where its 256-frame tail ends.

The library is found as by the blockdsp Python module (BLOCKDSP_LIBRARY,
the source tree's build/, or the system). `cmake --build build --target
plots` runs this with the freshly built library.
"""

import argparse
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

SOURCE_TREE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE_TREE / "python"))
import blockdsp  # noqa: E402

RATE = 48000
# The tail length (include/blockdsp.h): a longer call with input would end
# with the history cleared.
BLOCK = blockdsp.filtering.BLOCK_FRAMES
PNG = {"dpi": 110, "metadata": {"Software": None}}

# (title, design function, settings: (label, design arguments, marked Hz))
RESPONSES = [
    ("Lowpass", blockdsp.bw_init_lowpass,
     [("%g Hz" % f, (f,), f) for f in (100.0, 1000.0, 10000.0)]),
    ("Highpass", blockdsp.bw_init_highpass,
     [("%g Hz" % f, (f,), f) for f in (100.0, 1000.0, 10000.0)]),
    ("Bandpass", blockdsp.bw_init_bandpass,
     [("%g Hz, %g Hz wide" % (c, b), (c, b), c)
      for c, b in ((200.0, 50.0), (2000.0, 1000.0), (10000.0, 8000.0))]),
    ("Band-reject", blockdsp.bw_init_bandreject,
     [("%g Hz, %g Hz wide" % (c, b), (c, b), c)
      for c, b in ((200.0, 50.0), (2000.0, 1000.0), (10000.0, 8000.0))]),
]


def designed(init, args):
    blockdsp.init(RATE)
    state = blockdsp.CBWState()
    init(state, *args)
    blockdsp.bw_reset(state)
    return state


def measured_response(state, length=1 << 16):
    """Magnitude in dB of the library's impulse response, by FFT."""
    signal = np.zeros(length, dtype=np.float32)
    signal[0] = 1.0
    for start in range(0, length, BLOCK):
        blockdsp.bw_work(state, signal[start:start + BLOCK])
    spectrum = np.abs(np.fft.rfft(signal.astype(np.float64)))
    frequency = np.fft.rfftfreq(length, 1.0 / RATE)
    with np.errstate(divide="ignore"):
        return frequency[1:], 20 * np.log10(np.maximum(spectrum[1:], 1e-12))


def plot_responses(path):
    figure, axes = plt.subplots(2, 2, figsize=(11, 7.5), sharex=True)
    for axis, (title, init, settings) in zip(axes.flat, RESPONSES):
        for label, args, marked in settings:
            frequency, db = measured_response(designed(init, args))
            line, = axis.semilogx(frequency, db, label=label)
            axis.axvline(marked, color=line.get_color(), linewidth=0.6,
                         linestyle=":")
        axis.axhline(-3.0, color="black", linewidth=0.8, linestyle="--",
                     label="-3 dB")
        axis.set_title("%s at %d Hz" % (title, RATE))
        axis.set_xlim(10, RATE / 2)
        axis.set_ylim(-60, 6)
        axis.grid(True, which="both", alpha=0.3)
        axis.legend(loc="lower center", fontsize=8)
    for axis in axes[1]:
        axis.set_xlabel("frequency (Hz)")
    for axis in axes[:, 0]:
        axis.set_ylabel("magnitude (dB)")
    figure.suptitle("Measured response: impulse through the library, "
                    "then FFT (dotted: cutoff or centre)")
    figure.tight_layout()
    figure.savefig(path, **PNG)
    plt.close(figure)


def plot_ringout(path):
    """A narrow bandpass fed a tone, then silent blocks until it stops."""
    block, tone_blocks = 64, 6
    state = designed(blockdsp.bw_init_bandpass, (1000.0, 100.0))
    n = np.arange(block * tone_blocks)
    tone = np.sin(2 * np.pi * 1000.0 * n / RATE).astype(np.float32)
    output, ran = [], []
    for start in range(0, len(tone), block):
        chunk = tone[start:start + block].copy()
        ran.append(blockdsp.bw_work(state, chunk))
        output.append(chunk)
    input_end = len(tone)
    while True:
        chunk = np.zeros(block, dtype=np.float32)
        still = blockdsp.bw_work(state, chunk, mode=blockdsp.OUTPUT)
        ran.append(still)
        output.append(chunk)  # left as passed in (silent) once ended
        if not still and len(ran) > tone_blocks + 6:
            break
    output = np.concatenate(output)
    # The last call that ran is the one that took the count past 256.
    last_run = max(i for i, r in enumerate(ran) if r)
    tail_end = (last_run + 1) * block - 1

    figure, axis = plt.subplots(figsize=(11, 4.6))
    axis.plot(np.arange(len(output)), output, linewidth=0.9,
              label="output (1 kHz bandpass, 100 Hz wide)")
    axis.axvline(input_end - 0.5, color="tab:green", linestyle="--",
                 label="input stops (frame %d)" % input_end)
    axis.axvline(tail_end, color="tab:red", linestyle="--",
                 label="tail ends (frame %d): history cleared, "
                       "later silent calls return false" % tail_end)
    for edge in range(0, len(output) + 1, block):
        axis.axvline(edge - 0.5, color="grey", linewidth=0.3)
    axis.set_xlim(0, len(output))
    axis.set_xlabel("frame (grey lines: 64-frame calls)")
    axis.set_ylabel("sample")
    axis.set_title("Ring-out at %d Hz: silent calls run until more than 256 "
                   "frames have passed since the last call with input" % RATE)
    axis.legend(loc="upper center", bbox_to_anchor=(0.5, -0.2), ncol=3,
                fontsize=8, frameon=False)
    figure.tight_layout()
    figure.savefig(path, **PNG)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--output", type=Path, default=SOURCE_TREE / "docs",
                        help="directory for the PNG files (default: docs/)")
    args = parser.parse_args()
    args.output.mkdir(parents=True, exist_ok=True)
    plot_responses(args.output / "response.png")
    plot_ringout(args.output / "ringout.png")
    print("wrote %s and %s (library: %s)" % (
        args.output / "response.png", args.output / "ringout.png",
        blockdsp.library_path))


if __name__ == "__main__":
    main()
