#!/usr/bin/env python3
"""blockdsp.Filter.process against SciPy on the same design.

    python3 bench/python_filter.py [--library PATH] [--loop PATH|none]
                                   [--repeats N] [--kind KIND ...]

times, for mono and stereo signals of 1 s and 10 s at 48 kHz (float32
noise), Filter.process with the compiled loop and with the Python loop,
scipy.signal.sosfilt on one float32 section holding the library's stored
coefficients, and scipy.signal.lfilter on the same float32 coefficients
(both along axis 0). Each figure is the median of --repeats runs in
milliseconds, with the fastest in brackets. --library and --loop set
BLOCKDSP_LIBRARY and BLOCKDSP_LOOP (`none`: the Python loop only) before the
module is imported; by default it finds both as an installed module does.
Pin it to one idle core (taskset -c N) for figures worth comparing.
"""

import argparse
import os
import platform
import statistics
import sys
import time
from pathlib import Path


def options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", help="sets BLOCKDSP_LIBRARY")
    parser.add_argument("--loop", help="sets BLOCKDSP_LOOP ('none': off)")
    parser.add_argument("--repeats", type=int, default=41)
    parser.add_argument("--kind", default="lowpass",
                        choices=["lowpass", "highpass", "bandpass",
                                 "bandreject"])
    return parser.parse_args()


def cpu_model():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def timed(run, repeats):
    run()  # warm: pages touched, code loaded
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times), min(times)


def main():
    args = options()
    if args.library:
        os.environ["BLOCKDSP_LIBRARY"] = args.library
    if args.loop:
        os.environ["BLOCKDSP_LOOP"] = "" if args.loop == "none" else args.loop
    source = Path(__file__).resolve().parent.parent / "python"
    if "BLOCKDSP_LIBRARY" in os.environ and source.is_dir():
        sys.path.insert(0, str(source))  # the module of this tree
    import numpy as np
    import scipy
    import scipy.signal

    import blockdsp
    import blockdsp.filtering

    rate = 48000
    settings = {"lowpass": (1000.0, None), "highpass": (1000.0, None),
                "bandpass": (1000.0, 200.0), "bandreject": (1000.0, 200.0)}
    frequency, bandwidth = settings[args.kind]
    print("CPU: %s; Python %s, NumPy %s, SciPy %s" % (
        cpu_model(), platform.python_version(), np.__version__,
        scipy.__version__))
    print("library: %s; compiled loop: %s" % (
        blockdsp.library_path, blockdsp.library.loop_path or "none"))
    print("design: %s %g Hz%s at %d Hz; median [fastest] of %d runs, ms"
          % (args.kind, frequency,
             " (%g Hz wide)" % bandwidth if bandwidth else "", rate,
             args.repeats))
    compiled = blockdsp.filtering._compiled
    header = ("signal", "Filter.process", "Python loop", "sosfilt",
              "lfilter", "sosfilt/process")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for channels in (1, 2):
        for seconds in (1, 10):
            shape = (seconds * rate,) if channels == 1 else \
                (seconds * rate, 2)
            x = np.random.default_rng(1).standard_normal(shape) \
                .astype(np.float32)
            f = blockdsp.Filter(args.kind, frequency, bandwidth, rate=rate)
            a0, a1, a2, b1, b2 = f.coefficients
            sos = np.array([[a0, a1, a2, 1.0, b1, b2]], dtype=np.float32)
            b = np.array([a0, a1, a2], dtype=np.float32)
            a = np.array([1.0, b1, b2], dtype=np.float32)
            assert scipy.signal.sosfilt(sos, x, axis=0).dtype == np.float32
            results = []
            if compiled is not None:
                results.append(timed(lambda: f.process(x), args.repeats))
            else:
                results.append(None)
            blockdsp.filtering._compiled = None
            results.append(timed(lambda: f.process(x), args.repeats))
            blockdsp.filtering._compiled = compiled
            results.append(timed(lambda: scipy.signal.sosfilt(sos, x, axis=0),
                                 args.repeats))
            results.append(timed(lambda: scipy.signal.lfilter(b, a, x,
                                                              axis=0),
                                 args.repeats))
            cells = ["%s %d s" % ("mono" if channels == 1 else "stereo",
                                  seconds)]
            cells += ["-" if r is None else "%.3f [%.3f]" % r
                      for r in results]
            first = results[0] or results[1]
            cells.append("%.2f" % (results[2][0] / first[0]))
            print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
