#!/usr/bin/env python3
"""Checks that a host's output falls to exact digital silence, as
blockdsp-filter's does, after the input falls silent.

    silent_end.py --batch FILE

FILE holds one case a line, its fields separated by tabs: a description,
the host's output, blockdsp-filter's output for the same input and
controls (32-bit float WAV files), the fewest frames of silence each must
end in, and a slack in frames. Each file must end in a run of samples that
are all +0.0 (bit pattern 0: no -0.0, no constant subnormal) at least that
many frames long; the frame where the run begins is where the output falls
silent. Each channel must equal blockdsp-filter's bit for bit until either
falls silent, and hold nothing but subnormals or +0.0 until both have;
the host's output must fall silent at most `slack` frames from where
blockdsp-filter's last channel does. With a slack of 0 a mono output is
thus equal to blockdsp-filter's bit for bit. A stereo plugin applies the
silence rule to both channels at once, and blockdsp-filter to each channel
alone: a channel that falls silent first in blockdsp-filter's output holds
its float ring-out (a constant subnormal) in the plugin's until the other
has fallen silent too. A slack above 0 is for hosts whose blocks are not
whole library calls: the frame where the rule switches to the library's
silent mode follows the library calls, which follow the host's blocks.
Prints a table of the cases with where the zeros begin; for a case that
fails, what differs, and the last samples before the host's zeros. Exit
status 0 when every case passes, 1 when one does not, 2 when a file cannot
be read.
"""

import argparse
import sys

from same_samples import read_float_wav, value


def zeros_from(channels, samples):
    """The first frame of the run of +0.0 frames that ends the samples."""
    end = len(samples)
    while end > 0 and samples[end - 1] == 0:
        end -= 1
    return -(-end // channels)  # the frame after the last non-zero sample


def channel_zeros_from(channels, samples, c):
    """The first frame of the run of +0.0 that ends channel c."""
    return zeros_from(1, samples[c::channels])


SMALLEST_NORMAL = 0x00800000  # 2^-126, as bits without the sign


def check(out, ref, least, slack):
    """The zeros' first frame in out and in ref, and what fails (or "")."""
    out_channels, out_samples = out
    ref_channels, ref_samples = ref
    frames = len(out_samples) // out_channels
    start = zeros_from(out_channels, out_samples)
    ref_start = zeros_from(ref_channels, ref_samples)
    if (out_channels, len(out_samples)) != (ref_channels, len(ref_samples)):
        return start, ref_start, (
            f"{frames} frames of {out_channels} channels, blockdsp-filter "
            f"{len(ref_samples) // ref_channels} of {ref_channels}")
    if frames - start < least:
        tail = out_samples[max(0, start * out_channels - 4):
                           start * out_channels]
        return start, ref_start, (
            f"{frames - start} frames of +0.0 at the end, fewer than "
            f"{least}; before them: "
            f"{', '.join(f'{value(s):.6g}' for s in tail)}")
    if frames - ref_start < least:
        return start, ref_start, (
            f"blockdsp-filter's output ends in {frames - ref_start} frames "
            f"of +0.0, fewer than {least}")
    for c in range(out_channels):
        # Equal until either falls silent; in between, only what a float
        # ring-out held on a constant can be (below 2^-126, or +0.0).
        ref_c = channel_zeros_from(ref_channels, ref_samples, c)
        a = out_samples[c::out_channels]
        b = ref_samples[c::ref_channels]
        equal_to = min(ref_c, start)
        if a[:equal_to] != b[:equal_to]:
            frame = next(i for i in range(equal_to) if a[i] != b[i])
            return start, ref_start, (
                f"channel {c}, frame {frame} differs from blockdsp-filter's "
                f"({value(a[frame]):.9g}, expected {value(b[frame]):.9g})")
        for i in range(equal_to, max(ref_c, start)):
            if (a[i] & 0x7FFFFFFF) >= SMALLEST_NORMAL or \
               (b[i] & 0x7FFFFFFF) >= SMALLEST_NORMAL:
                return start, ref_start, (
                    f"channel {c}, frame {i}: {value(a[i]):.9g}, "
                    f"blockdsp-filter {value(b[i]):.9g}, after one of them "
                    f"fell silent")
    if abs(start - ref_start) > slack:
        return start, ref_start, (
            f"silent from frame {start}, blockdsp-filter from {ref_start}: "
            f"more than {slack} frames apart")
    return start, ref_start, ""


def self_test():
    """The check must tell a held subnormal, a changed bit and a late
    silence from the right output."""
    ref = (1, [0x3F000000, 0xBE000000, 0x00000001, 0, 0, 0, 0, 0])
    held = (1, ref[1][:3] + [1, 1, 1, 1, 1])
    negative = (1, ref[1][:3] + [0x80000000] + [0] * 4)
    changed = (1, [0x3F000001] + ref[1][1:])
    late = (1, ref[1][:3] + [1] + [0] * 4)
    assert check(ref, ref, 4, 0) == (3, 3, "")
    assert check(held, ref, 4, 0)[2]
    assert check(negative, ref, 4, 0)[2]
    assert check(changed, ref, 4, 0)[2]
    assert check(changed, ref, 4, 2)[2]
    assert check(late, ref, 4, 0)[2]
    assert check(late, ref, 4, 1) == (4, 3, "")
    assert check(late, ref, 5, 1)[2]
    assert check((2, ref[1]), ref, 2, 0)[2]
    # Stereo: blockdsp-filter's left channel falls silent before its
    # right; a stereo plugin holds both until the later.
    split = (2, [0x3F000000, 0x3F000000, 1, 1, 0, 1, 0, 0, 0, 0])
    joint = (2, [0x3F000000, 0x3F000000, 1, 1, 1, 1, 0, 0, 0, 0])
    assert check(joint, split, 2, 0) == (3, 3, "")
    assert check(split, split, 2, 0) == (3, 3, "")
    assert check((2, [0x3F000000, 0x3F000000, 1, 1, 0x00800000, 1, 0, 0,
                      0, 0]), split, 2, 0)[2]
    assert check((2, [0x3F000000, 0x3F000001] + joint[1][2:]), split, 2,
                 0)[2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    args = parser.parse_args()
    self_test()
    with open(args.batch, encoding="utf-8") as f:
        cases = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    failed = 0
    width = max(len(case[0]) for case in cases)
    print(f"   {'case':<{width}}  {'frames':>7}  {'zeros from':>10}  "
          f"{'blockdsp-filter':>15}")
    for description, path, ref_path, least, slack in cases:
        try:
            out = read_float_wav(path)
            ref = read_float_wav(ref_path)
        except (OSError, ValueError) as error:
            print(f"silent_end: {error}", file=sys.stderr)
            return 2
        start, ref_start, fault = check(out, ref, int(least), int(slack))
        print(f"   {description:<{width}}  {len(out[1]) // out[0]:>7}  "
              f"{start:>10}  {ref_start:>15}")
        if fault:
            failed += 1
            print(f"FAILED: {description}: {fault}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
