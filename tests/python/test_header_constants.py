"""The binding's copies of the header's constants: the mode bits and the
tail length, read from include/blockdsp.h itself."""
import pathlib
import re

import blockdsp
from blockdsp import filtering

HEADER = pathlib.Path(__file__).resolve().parents[2] / "include" / "blockdsp.h"


def header_constants():
    text = HEADER.read_text()
    found = dict(re.findall(r"constexpr int (DSP_BW_[A-Z_]+) = (\d+);", text))
    return {name: int(value) for name, value in found.items()}


def test_the_header_defines_the_constants():
    assert set(header_constants()) == {
        "DSP_BW_INPUT", "DSP_BW_OUTPUT", "DSP_BW_TAIL_FRAMES"}


def test_mode_bits_match_the_header():
    constants = header_constants()
    assert blockdsp.INPUT == constants["DSP_BW_INPUT"]
    assert blockdsp.OUTPUT == constants["DSP_BW_OUTPUT"]


def test_block_length_is_the_tail_length():
    assert filtering.BLOCK_FRAMES == header_constants()["DSP_BW_TAIL_FRAMES"]
