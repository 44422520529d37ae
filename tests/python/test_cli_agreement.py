"""The Python module and blockdsp-filter judge designs by one rule: both
accept the same designs and, for a refused one, name the same lowest
frequency that works (above a quarter of the rate, the highest). And both
filter and ring out alike: a float file through the tool with --tail is,
bit for bit, Filter.process followed by Filter.tail. Runs when the tool is
built (BLOCKDSP_FILTER)."""

import os
import re
import struct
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


def write_float_wav(path, x, rate):
    """x, shape (frames, channels), as a 32-bit float WAV file."""
    channels = x.shape[1]
    data = x.astype("<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * 4 * channels,
                      4 * channels, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data))
                + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path, channels):
    data = path.read_bytes()
    at = data.index(b"data")
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    return np.frombuffer(data[at + 8:at + 8 + size], "<f4") \
        .reshape(-1, channels)


# (kind, frequency, bandwidth, rate, channels, frames): slow and fast
# ring-outs, complex and real poles, lengths on and off the 256 frames.
RING_OUTS = [
    ("bandreject", 50.0, 10.0, 48000, 1, 4800),
    ("bandpass", 1000.0, 20.0, 48000, 2, 3000),
    ("highpass", 3.0, None, 48000, 1, 1000),
    ("lowpass", 1000.0, None, 44100, 1, 777),
    ("bandpass", 8000.0, 7000.0, 48000, 1, 2048),
    ("bandpass", 3000.0, 5000.0, 96000, 2, 999),
    ("lowpass", 100.0, None, 192000, 2, 1),
    ("lowpass", 3.0, None, 48000, 1, 256),
]


@pytest.mark.parametrize("kind, frequency, bandwidth, rate, channels, frames",
                         RING_OUTS)
def test_the_tool_with_tail_is_process_then_tail(
        tmp_path, kind, frequency, bandwidth, rate, channels, frames):
    rng = np.random.default_rng(frames)
    x = (rng.standard_normal((frames, channels)) * 0.3).astype(np.float32)
    write_float_wav(tmp_path / "in.wav", x, rate)
    values = [repr(frequency)] + ([repr(bandwidth)] if bandwidth else [])
    subprocess.run([TOOL, str(tmp_path / "in.wav"), str(tmp_path / "out.wav"),
                    "--" + kind] + values + ["--tail"], check=True)
    tool = read_float_wav(tmp_path / "out.wav", channels)
    f = blockdsp.Filter(kind, frequency, bandwidth, rate=rate,
                        channels=channels)
    ours = np.concatenate([f.process(x if channels == 2 else x[:, 0]),
                           f.tail()]).reshape(-1, channels)
    assert len(ours) > frames
    assert tool.shape == ours.shape
    assert np.array_equal(tool.view(np.uint32), ours.view(np.uint32))


# (kind, frequency, bandwidth, rate, channels, frames of sound, of silence):
# silences long enough to fall to exact zeros, and one too short to.
SILENCES = [
    ("lowpass", 1000.0, None, 48000, 1, 4800, 24000),
    ("highpass", 200.0, None, 44100, 1, 1000, 44100),
    ("bandpass", 1000.0, 100.0, 48000, 2, 3000, 48000),
    ("bandreject", 3000.0, 500.0, 96000, 1, 777, 30000),
    ("bandpass", 3000.0, 5000.0, 96000, 2, 999, 20000),  # real poles
    ("bandreject", 50.0, 10.0, 48000, 1, 4800, 4800),  # still ringing
]


@pytest.mark.parametrize("tail", [False, True], ids=["plain", "--tail"])
@pytest.mark.parametrize("kind, frequency, bandwidth, rate, channels, sound, "
                         "silence", SILENCES)
def test_the_tool_and_the_module_fall_silent_alike(
        tmp_path, kind, frequency, bandwidth, rate, channels, sound, silence,
        tail):
    # Stereo carries one signal in both channels: the tool decides each
    # channel's silence on its own, a stereo Filter both at once.
    rng = np.random.default_rng(sound)
    x = np.zeros((sound + silence, channels), np.float32)
    x[:sound] = (rng.standard_normal((sound, 1)) * 0.3).astype(np.float32)
    write_float_wav(tmp_path / "in.wav", x, rate)
    values = [repr(frequency)] + ([repr(bandwidth)] if bandwidth else [])
    subprocess.run([TOOL, str(tmp_path / "in.wav"), str(tmp_path / "out.wav"),
                    "--" + kind] + values + (["--tail"] if tail else []),
                   check=True, capture_output=True)
    tool = read_float_wav(tmp_path / "out.wav", channels)
    f = blockdsp.Filter(kind, frequency, bandwidth, rate=rate,
                        channels=channels)
    parts = [f.process(x if channels == 2 else x[:, 0])]
    if tail:
        parts.append(f.tail())
    ours = np.concatenate(parts).reshape(-1, channels)
    assert tool.shape == ours.shape
    assert np.array_equal(tool.view(np.uint32), ours.view(np.uint32))
    falls = silence > 10000
    assert (not np.any(ours[-256:])) == falls
