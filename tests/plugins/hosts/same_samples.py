#!/usr/bin/env python3
"""Compares the 32-bit float samples of two WAV files bit for bit.

    same_samples.py EXPECTED ACTUAL [--raw N] [--channels LIST] [--aligned]
    same_samples.py --batch FILE
    same_samples.py --self-test FILE

EXPECTED's frames must equal ACTUAL's, each sample's bits the same.
--raw N reads ACTUAL as headerless little-endian floats in N interleaved
channels (a recorder that has no channel positions for a WAV header).
--channels takes ACTUAL's channels in the order given (0-based, comma
separated), to compare with all of EXPECTED's: a host that records several
plugins at once into one file. --aligned is for hosts that run in real time
(JACK, PipeWire), whose recording starts some time before the signal
reaches the plugin and goes on after it: ACTUAL's leading frames whose
chosen samples are all zero are dropped, and EXPECTED must then equal the
first frames that follow (a signal whose first frame is not silent, which
the filters' output then is not either). The samples are read from the
files' data chunks as they are, so no converter can hide a difference.
--batch runs many comparisons in one process: FILE holds one a line, a
description and then the arguments above, separated by tabs; every line
is compared, and each that differs is reported with its description.
--self-test checks the comparison itself on FILE: it must find FILE equal
to itself (also behind silence, aligned) and tell it from copies with one
bit of one sample changed, a frame missing or added, or (stereo) its
channels swapped.
Exit status 0 when equal, 1 with the first difference when not, 2 when a
file cannot be read as 32-bit float WAV.
"""

import argparse
import array
import re
import struct
import sys

WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


def read_float_wav(path):
    """The channel count and the samples (as 32-bit patterns) of a file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF WAVE file")
    at = 12
    channels = None
    samples = None
    while at + 8 <= len(data):
        tag = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            kind, channels = struct.unpack_from("<HH", body, 0)
            bits = struct.unpack_from("<H", body, 14)[0]
            if kind == WAVE_FORMAT_EXTENSIBLE:
                kind = struct.unpack_from("<H", body, 24)[0]
            if kind != WAVE_FORMAT_IEEE_FLOAT or bits != 32:
                raise ValueError(f"{path}: not 32-bit float samples")
        elif tag == b"data":
            # Hosts that stream their output may leave the size unset.
            if size == 0 or size == 0xFFFFFFFF or at + 8 + size > len(data):
                body = data[at + 8:]
            samples = array.array("I")
            samples.frombytes(body[:len(body) // 4 * 4])
            if sys.byteorder != "little":
                samples.byteswap()
            break
        at += 8 + size + (size & 1)
    if channels is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    return channels, samples


def read_raw(path, channels):
    with open(path, "rb") as f:
        data = f.read()
    samples = array.array("I")
    samples.frombytes(data[:len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return channels, samples


# Leading samples that are +0.0 or -0.0, as little-endian bytes.
LEADING_ZEROS = re.compile(rb"(?:\x00\x00\x00[\x00\x80])*")


def leading_zeros(samples):
    return LEADING_ZEROS.match(samples.tobytes()).end() // 4


def value(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def compare(argv):
    """0 when equal, 1 when not, 2 when unreadable (with a message)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("expected")
    parser.add_argument("actual")
    parser.add_argument("--raw", type=int)
    parser.add_argument("--channels")
    parser.add_argument("--aligned", action="store_true")
    args = parser.parse_args(argv)
    try:
        ref_channels, ref = read_float_wav(args.expected)
        out_channels, out = (read_float_wav(args.actual) if args.raw is None
                             else read_raw(args.actual, args.raw))
    except (OSError, ValueError, struct.error) as error:
        print(f"same_samples: {error}", file=sys.stderr)
        return 2
    chosen = (list(range(out_channels)) if args.channels is None else
              [int(c) for c in args.channels.split(",")])
    if len(chosen) != ref_channels or max(chosen) >= out_channels:
        print(f"same_samples: {len(chosen)} of {out_channels} channels "
              f"chosen for {ref_channels}", file=sys.stderr)
        return 2
    difference = compare_samples(ref_channels, ref, out_channels, out, chosen,
                                 args.aligned)
    if difference:
        print(f"{args.actual}: {difference}", file=sys.stderr)
        return 1
    return 0


def compare_samples(ref_channels, ref, out_channels, out, chosen, aligned):
    """None when equal, else the first difference."""
    # One array per channel, compared whole (the comparison runs in C).
    expected = [ref[c::ref_channels] for c in range(ref_channels)]
    actual = [out[c::out_channels] for c in chosen]
    start = 0
    length = len(expected[0])
    if aligned:
        start = min(leading_zeros(a) for a in actual)
        actual = [a[start:start + length] for a in actual]
    if len(actual[0]) != length:
        return f"{len(actual[0])} frames where {length} were expected"
    for c, (e, a) in enumerate(zip(expected, actual)):
        if e != a:
            i = next(i for i in range(length) if e[i] != a[i])
            return (f"channel {chosen[c]}, frame {start + i} (frame {i} of "
                    f"the signal) is {value(a[i])!r}, expected "
                    f"{value(e[i])!r}")
    return None


def self_test(path):
    """0 when the comparison tells FILE from copies of it that differ in
    one bit, one frame or one channel's position, and not from itself."""
    channels, ref = read_float_wav(path)
    every = list(range(channels))
    lead = array.array("I", [0x80000000, 0] * channels)  # -0.0 and +0.0
    failures = []

    def expect(equal, what, out_channels, out, chosen, aligned):
        if (compare_samples(channels, ref, out_channels, out, chosen,
                            aligned) is None) != equal:
            failures.append(what)

    expect(True, "the file itself", channels, ref, every, False)
    expect(True, "behind silence", channels, lead + ref, every, True)
    for at in (0, len(ref) // 2, len(ref) - 1):
        changed = array.array("I", ref)
        changed[at] ^= 1
        expect(False, f"sample {at}, one bit changed", channels, changed,
               every, False)
        expect(False, f"sample {at}, one bit changed, behind silence",
               channels, lead + changed, every, True)
    expect(False, "one frame short", channels, ref[:-channels], every, False)
    expect(False, "one frame late", channels,
           array.array("I", [0] * channels) + ref, every, False)
    if channels == 2:
        expect(False, "channels swapped", channels, ref, [1, 0], False)
    for what in failures:
        print(f"same_samples: self-test: {path}: {what}: wrong verdict",
              file=sys.stderr)
    return 1 if failures else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        return self_test(sys.argv[2])
    if len(sys.argv) == 3 and sys.argv[1] == "--batch":
        worst = 0
        with open(sys.argv[2], encoding="utf-8") as lines:
            for line in lines:
                fields = line.rstrip("\n").split("\t")
                result = compare(fields[1:])
                if result:
                    print(f"FAILED: {fields[0]}: the samples differ from "
                          f"blockdsp-filter's", file=sys.stderr)
                worst = max(worst, result)
        return worst
    return compare(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
