"""The Python module and blockdsp-filter judge designs by one rule: both
accept the same designs and, for a refused one, name the same lowest
frequency that works (above a quarter of the rate, the highest). Runs
when the tool is built (BLOCKDSP_FILTER)."""

import os
import re
import subprocess
import wave

import numpy as np
import pytest

import blockdsp
from blockdsp import design as rule

TOOL = os.environ.get("BLOCKDSP_FILTER")
pytestmark = pytest.mark.skipif(not TOOL, reason="blockdsp-filter not built")

RATES = (44100, 48000, 96000, 192000)

# (kind, frequency, bandwidth, rate): each side of each limit.
TABLE = [
    ("highpass", 1.0, None, 96000), ("highpass", 5.43, None, 96000),
    ("lowpass", 0.5, None, 48000), ("lowpass", 2.72, None, 48000),
    ("lowpass", 2.6, None, 48000), ("highpass", 23999.0, None, 48000),
    ("lowpass", 30000.0, None, 48000), ("bandpass", 100.0, 0.05, 48000),
    ("bandpass", 1000.0, 1e-4, 48000), ("bandreject", 50.0, 10.0, 48000),
    ("bandreject", 50.0, 0.02, 48000), ("bandpass", 10.0, 30.0, 48000),
    ("bandreject", 23000.0, 4000.0, 48000),
    ("bandpass", 1000.0, 30000.0, 48000),
]


def random_designs(count, seed):
    rng = np.random.default_rng(seed)
    for _ in range(count):
        kind = rule.KINDS[rng.integers(4)]
        rate = int(rng.choice(RATES))
        frequency = float("%.4g" % np.exp(rng.uniform(np.log(0.3),
                                                      np.log(rate * 0.55))))
        bandwidth = None
        if kind in rule.BAND_KINDS:
            bandwidth = float("%.4g" % (frequency * np.exp(
                rng.uniform(np.log(1e-5), np.log(2.5)))))
        yield kind, frequency, bandwidth, rate


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("cli")
    paths = {}
    for rate in RATES:
        paths[rate] = folder / ("in%d.wav" % rate)
        with wave.open(str(paths[rate]), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(bytes(2 * 64))
    return folder, paths


def limit_named(message):
    found = re.search(r"the (lowest|highest) \w+ that works at [^;]*? is "
                      r"([0-9.e+-]+) Hz", message)
    return found.groups() if found else None


@pytest.mark.parametrize("kind, frequency, bandwidth, rate",
                         TABLE + list(random_designs(60, 31)))
def test_python_and_the_tool_agree(inputs, kind, frequency, bandwidth, rate):
    folder, paths = inputs
    values = [repr(frequency)] + ([repr(bandwidth)] if bandwidth else [])
    run = subprocess.run(
        [TOOL, str(paths[rate]), str(folder / "out.wav"), "--" + kind]
        + values, capture_output=True, text=True)
    try:
        blockdsp.Filter(kind, frequency, bandwidth, rate=rate)
        refusal = None
    except ValueError as error:
        refusal = str(error)
    assert (run.returncode == 0) == (refusal is None), (run.stderr, refusal)
    if refusal is not None:
        assert limit_named(run.stderr) == limit_named(refusal), \
            (run.stderr, refusal)
