#!/usr/bin/env python3
"""Prints the table of docs/accuracy.md: how low each filter type can go.

    accuracy_table.py [--check FILE]

For each sample rate and filter type: the lowest frequency from which the
design the library stores (float coefficients) stays within 0.1 dB, 0.5 dB
(the limit the Python module and blockdsp-filter accept) and 1 dB of the
double-precision design at the cutoff (bandpass: the centre and the band
edges; band-reject: the band edges; an edge where it lies between 0 and half
the rate), and the highest frequency at which the stored design is
unstable. A second table gives the depth of some notches at their centre,
-20 log10 |H| from the stored coefficients, which blockdsp-filter and the
Python module require to be at least 20 dB (and warn about below 60 dB). Frequencies are scanned on a 1/96-octave grid from 0.001 Hz; a
frequency counts as the lowest when every grid point from it up to a
quarter of the rate passes. The band filters are scanned at a fixed Q
(bandwidth = centre / Q).

With --check, compares the table with the one between the markers in FILE
(docs/accuracy.md) instead, and exits 1 if it is out of date.
"""

import argparse
import sys
from pathlib import Path

SOURCE_TREE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE_TREE / "python"))
from blockdsp import design  # noqa: E402

RATES = (44100, 48000, 96000, 192000)
# (label, kind, Q or None)
TYPES = [
    ("lowpass", "lowpass", None),
    ("highpass", "highpass", None),
    ("bandpass, Q = 2", "bandpass", 2.0),
    ("band-reject, Q = 2", "bandreject", 2.0),
    ("bandpass, Q = 10", "bandpass", 10.0),
    ("band-reject, Q = 10", "bandreject", 10.0),
]
TOLERANCES = (0.1, 0.5, 1.0)
# (centre, bandwidth) of the notches whose depth the second table gives.
NOTCHES = [(50.0, 10.0), (50.0, 0.5), (60.0, 10.0), (100.0, 10.0),
           (1000.0, 10.0), (1000.0, 100.0)]
BEGIN = "<!-- accuracy table: tools/accuracy_table.py -->"
END = "<!-- end of accuracy table -->"


def verdict(kind, q, rate, frequency):
    """(stable, worst gain error in dB), or None when out of range."""
    bandwidth = frequency / q if q else None
    if not design.in_range(kind, frequency, bandwidth, rate):
        return None
    stored, errors = design.gain_errors(kind, frequency, bandwidth, rate)
    worst = max(abs(e) for e in errors)
    if any(e != e for e in errors):  # nan: a gain that is not finite
        worst = float("inf")
    return design.is_stable(stored), worst


def scan(kind, q, rate):
    """Per tolerance, the lowest frequency within it; and the highest
    unstable frequency up to rate/4 (None: none)."""
    verdicts = {g: verdict(kind, q, rate, g) for g in design.grid(rate)}
    lowest = []
    for tolerance in TOLERANCES:
        def passes(g):
            v = verdicts[g]
            return v is not None and v[0] and v[1] <= tolerance
        lowest.append(design.lowest_on_grid(passes, rate))
    unstable = [g for g, v in verdicts.items()
                if g <= rate / 4 and v is not None and not v[0]]
    return lowest, max(unstable) if unstable else None


def hertz(value):
    if value is None:
        return "none"
    return "%.3g" % value if value < 100 else "%.0f" % value


def table():
    lines = [
        "| rate | filter | within 0.1 dB from (Hz) | within 0.5 dB from (Hz) "
        "| within 1 dB from (Hz) | unstable up to (Hz) |",
        "|---|---|---:|---:|---:|---:|",
    ]
    for rate in RATES:
        for label, kind, q in TYPES:
            lowest, unstable = scan(kind, q, rate)
            lines.append("| %g kHz | %s | %s | %s | %s | %s |" % (
                rate / 1000, label, *(hertz(v) for v in lowest),
                hertz(unstable)))
    lines += [
        "",
        "| notch depth at the centre (dB) | %s |"
        % " | ".join("%g kHz" % (r / 1000) for r in RATES),
        "|---|%s" % ("---:|" * len(RATES)),
    ]
    for centre, bandwidth in NOTCHES:
        cells = []
        for rate in RATES:
            depth = design.notch_depth_db("bandreject", centre, bandwidth,
                                          rate)
            usable = design.judge("bandreject", centre, bandwidth,
                                  rate) == design.USABLE
            cells.append("%.1f%s" % (depth, "" if usable else " (refused)"))
        lines.append("| %g Hz, %g Hz wide | %s |" % (
            centre, bandwidth, " | ".join(cells)))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", type=Path, metavar="FILE",
                        help="compare with the table in this file")
    args = parser.parse_args()
    made = table()
    if args.check is None:
        print(BEGIN)
        print(made)
        print(END)
        return 0
    text = args.check.read_text()
    try:
        current = text[text.index(BEGIN) + len(BEGIN):text.index(END)]
    except ValueError:
        print("%s: no accuracy table between its markers" % args.check)
        return 1
    if current.strip() != made:
        print("%s: the accuracy table is out of date; re-make it with "
              "tools/accuracy_table.py" % args.check)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
