"""Which designs are refused: bad values, and designs whose stored float
coefficients are unstable or miss the intended gain by more than 0.5 dB,
the rule checked against an independent model built on SciPy."""

import re
import subprocess
import sys

import numpy as np
import pytest
import scipy.signal

import blockdsp
from blockdsp import design as rule

# (name, Filter arguments, message)
BAD = [
    ("above half the rate", ("lowpass", 30000.0), r"between 0 and 24000 Hz"),
    ("half the rate", ("highpass", 24000.0), r"between 0 and 24000 Hz"),
    ("zero", ("lowpass", 0.0), r"between 0 and 24000 Hz"),
    ("negative", ("highpass", -100.0), r"between 0 and 24000 Hz"),
    ("nan", ("lowpass", float("nan")), "finite"),
    ("inf", ("lowpass", float("inf")), "finite"),
    ("beyond float", ("lowpass", 1e39), "finite"),
    ("rate 0", ("lowpass", 100.0, None, 0), "from 1 to 2147483647"),
    ("rate negative", ("lowpass", 100.0, None, -48000), "from 1 to"),
    ("rate fraction", ("lowpass", 100.0, None, 44100.5), "integer"),
    ("rate too big", ("lowpass", 100.0, None, 2**31), "from 1 to"),
    ("no bandwidth", ("bandpass", 1000.0), "needs a bandwidth"),
    ("bandwidth on lowpass", ("lowpass", 1000.0, 10.0), "no bandwidth"),
    ("bandwidth nan", ("bandreject", 1000.0, float("nan")),
     r"bandwidth must be a finite frequency strictly between 0 and 24000"),
    ("bandwidth 0", ("bandpass", 1000.0, 0.0), "bandwidth must be"),
    ("bandwidth negative", ("bandpass", 1000.0, -10.0), "bandwidth must be"),
    ("bandwidth half the rate", ("bandreject", 1000.0, 24000.0),
     r"bandwidth must be .* between 0 and 24000 Hz"),
    ("unknown kind", ("notch", 1000.0), "one of 'lowpass'"),
    ("text", ("lowpass", "loud"), "number"),
    ("channels", ("lowpass", 1000.0, None, 48000, 3), "1 or 2"),
]


@pytest.mark.parametrize("name, args, message", BAD, ids=[b[0] for b in BAD])
def test_bad_values_are_refused_naming_the_valid_range(name, args, message):
    with pytest.raises(ValueError, match=message):
        blockdsp.Filter(*args)


# Usable designs, band edges beyond 0 Hz or half the rate among them:
# (kind, frequency, bandwidth, rate).
USABLE = [
    ("lowpass", 2.72, None, 48000),
    ("highpass", 23990.0, None, 48000),
    ("bandpass", 10.0, 30.0, 48000),  # from -5 Hz
    ("bandreject", 500.0, 1200.0, 44100),  # from -100 Hz
    ("bandreject", 50.0, 10.0, 48000),
    ("bandpass", 1000.0, 0.02, 48000),
    ("bandreject", 23000.0, 4000.0, 48000),  # an edge past the top
]


@pytest.mark.parametrize("kind, frequency, bandwidth, rate", USABLE)
def test_usable_designs_are_made(kind, frequency, bandwidth, rate):
    f = blockdsp.Filter(kind, frequency, bandwidth, rate=rate)
    stored = rule.stored_coefficients(kind, frequency, bandwidth or 0, rate)
    assert f.coefficients == stored
    assert rule.judge(kind, frequency, bandwidth, rate) == rule.USABLE


def named(message, which):
    return float(re.search(r"%s ([0-9.e+-]+) Hz" % which, message).group(1))


# Designs whose float coefficients are unusable: (kind, frequency,
# bandwidth, rate, fault).
UNUSABLE = [
    ("highpass", 1.0, None, 96000, rule.UNSTABLE),
    ("highpass", 1.0, None, 48000, rule.UNSTABLE),
    ("highpass", 2.0, None, 96000, rule.UNSTABLE),
    ("highpass", 5.0, None, 192000, rule.UNSTABLE),
    ("lowpass", 0.5, None, 48000, rule.UNSTABLE),
    ("bandpass", 1000.0, 1e-4, 48000, rule.UNSTABLE),  # b2 == 1.0: on it
    ("lowpass", 2.6, None, 48000, rule.INACCURATE),
    ("bandpass", 100.0, 0.05, 48000, rule.INACCURATE),
    ("bandreject", 50.0, 0.02, 48000, rule.INACCURATE),
    ("highpass", 23999.0, None, 48000, rule.UNSTABLE),  # at the top
    ("lowpass", 47999.0, None, 96000, rule.UNSTABLE),
    ("bandreject", 1.75, 17.5, 48000, rule.SHALLOW_NOTCH),  # 18.0 dB
]


@pytest.mark.parametrize("kind, frequency, bandwidth, rate, fault", UNUSABLE)
def test_unusable_designs_name_the_lowest_frequency_that_works(
        kind, frequency, bandwidth, rate, fault):
    assert rule.judge(kind, frequency, bandwidth, rate) == fault
    with pytest.raises(ValueError, match="unusable at %d Hz" % rate) as error:
        blockdsp.Filter(kind, frequency, bandwidth, rate=rate)
    message = str(error.value)
    if "no centre works" in message:
        assert kind in rule.BAND_KINDS
        return
    # The named frequency works, the grid step beyond it does not, and the
    # filter the message suggests can be made.
    # Below a quarter of the rate the lowest frequency that works is
    # named, above it the highest; that grid point works, the next one
    # beyond it does not.
    points = rule.grid(rate)
    high = frequency > rate / 4
    which, step = ("highest", 1) if high else ("lowest", -1)
    limit = (rule.highest_usable if high else rule.lowest_usable)(
        kind, bandwidth, rate)
    assert named(message, r"the %s \w+ that works at \d+ Hz.*? is" % which) \
        == float("%.6g" % limit)
    i = points.index(limit)
    assert rule.judge(kind, points[i], bandwidth, rate) == rule.USABLE
    if 0 <= i + step < len(points):
        assert rule.judge(kind, points[i + step], bandwidth, rate) \
            != rule.USABLE
    blockdsp.Filter(kind, limit, bandwidth, rate=rate)


def test_lowest_cutoff_scales_with_the_rate():
    lowest = {rate: rule.lowest_usable("highpass", None, rate)
              for rate in (48000, 96000)}
    # 1/96 octave grid: doubling the rate moves it by 96 steps.
    assert lowest[96000] / lowest[48000] == pytest.approx(2.0, rel=1e-9)
    assert 1.0 < lowest[48000] < 5.0


def test_thin_functions_refuse_the_same():
    state = blockdsp.CBWState()
    for rate in (0, -48000):
        with pytest.raises(ValueError, match="from 1 to"):
            blockdsp.init(rate)
    blockdsp.init(48000)
    with pytest.raises(ValueError, match="between 0 and 24000 Hz"):
        blockdsp.bw_init_lowpass(state, 30000.0)
    with pytest.raises(ValueError, match="unusable at 48000 Hz"):
        blockdsp.bw_init_highpass(state, 1.0)
    with pytest.raises(ValueError, match="bandwidth must be"):
        blockdsp.bw_init_bandreject(state, 100.0, 30000.0)
    assert state.coefficients() == (0.0,) * 5  # nothing designed
    blockdsp.bw_init_bandpass(state, 1000.0, 100.0)
    assert state.a0 > 0


def test_a_design_at_another_rate_keeps_the_rate_set_by_init():
    blockdsp.init(44100)
    blockdsp.Filter("lowpass", 20000.0, rate=96000)
    state = blockdsp.CBWState()
    blockdsp.bw_init_lowpass(state, 1000.0)
    b, a = scipy.signal.butter(2, 1000.0 / 22050.0)
    assert state.a0 == pytest.approx(b[0], rel=1e-6)


def test_designing_before_init_is_refused():
    code = ("import blockdsp\n"
            "try:\n"
            "    blockdsp.bw_init_lowpass(blockdsp.CBWState(), 1000.0)\n"
            "except ValueError as e:\n"
            "    print(e)\n")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True,
                         text=True, check=True).stdout
    assert "blockdsp.init(rate)" in out


# ---- The rule against an independent model --------------------------------

def model_verdict(kind, frequency, bandwidth, rate, tolerance):
    """Stability from the roots of the stored denominator; the double
    design from SciPy (lowpass, highpass) or from the ideal response the
    band designs are built to have; gains by scipy.signal.freqz. Returns
    the verdict and how far the error is from the tolerance."""
    stored = rule.stored_coefficients(kind, np.float32(frequency),
                                      np.float32(bandwidth or 0), rate)
    a0, a1, a2, b1, b2 = (float(c) for c in stored)
    radius = np.max(np.abs(np.roots([1.0, b1, b2])))
    if abs(radius - 1.0) < 1e-9:
        return rule.UNSTABLE, 0.0  # on the circle to within rounding
    if radius > 1.0:
        return rule.UNSTABLE, np.inf
    edges = [e for e in (frequency - bandwidth / 2, frequency + bandwidth / 2)
             if 0 < e < rate / 2] if kind in rule.BAND_KINDS else []
    points = ([frequency] if kind != "bandreject" else []) + edges
    _, h = scipy.signal.freqz([a0, a1, a2], [1.0, b1, b2], worN=points,
                              fs=rate)
    if kind in ("lowpass", "highpass"):
        b, a = scipy.signal.butter(2, frequency, btype=kind, fs=rate)
        _, ideal = scipy.signal.freqz(b, a, worN=points, fs=rate)
    elif kind == "bandpass":  # unity at the centre, 1/sqrt(2) at the edges
        w = 2 * np.pi * np.array(points) / rate
        w0, half = 2 * np.pi * frequency / rate, np.pi * bandwidth / rate
        num = np.tan(half) * np.sin(w)
        ideal = num / np.sqrt(num ** 2 + (np.cos(w) - np.cos(w0)) ** 2)
    else:  # the notch's edges, from its bilinear prototype
        w = 2 * np.pi * np.array(points) / rate
        w0, half = 2 * np.pi * frequency / rate, np.pi * bandwidth / rate
        num = np.cos(w) - np.cos(w0)
        ideal = num / np.sqrt(num ** 2 + (np.tan(half) * np.sin(w)) ** 2)
    with np.errstate(divide="ignore"):
        error = np.abs(20 * np.log10(np.abs(h) / np.abs(ideal)))
    worst = np.max(error) if np.all(np.isfinite(error)) else np.inf
    verdict = rule.USABLE if worst <= tolerance else rule.INACCURATE
    margin = abs(worst - tolerance)
    if verdict == rule.USABLE and kind == "bandreject":
        _, centre = scipy.signal.freqz([a0, a1, a2], [1.0, b1, b2],
                                       worN=[frequency], fs=rate)
        depth = -20 * np.log10(np.abs(centre[0]))
        if depth < rule.NOTCH_FLOOR_DB:
            verdict = rule.SHALLOW_NOTCH
        margin = min(margin, abs(depth - rule.NOTCH_FLOOR_DB))
    return verdict, margin


def random_designs(count, seed):
    rng = np.random.default_rng(seed)
    for _ in range(count):
        kind = rule.KINDS[rng.integers(4)]
        rate = int(rng.choice([8000, 44100, 48000, 96000, 192000]))
        bandwidth = None
        if kind in rule.BAND_KINDS:
            frequency = float(np.exp(rng.uniform(np.log(0.01),
                                                 np.log(rate / 2))))
            bandwidth = float(frequency * np.exp(rng.uniform(np.log(1e-5), 0)))
            if not rule.in_range(kind, frequency, bandwidth, rate):
                continue
        else:
            frequency = float(np.exp(rng.uniform(np.log(1e-3),
                                                 np.log(rate / 2))))
        yield kind, frequency, bandwidth, rate


def test_rule_agrees_with_the_independent_model():
    seen = {rule.USABLE: 0, rule.UNSTABLE: 0, rule.INACCURATE: 0,
            rule.SHALLOW_NOTCH: 0}
    for kind, frequency, bandwidth, rate in random_designs(1500, 21):
        for tolerance in (0.1, 0.5, 1.0):
            expected, margin = model_verdict(kind, frequency, bandwidth,
                                             rate, tolerance)
            if margin < 1e-6:
                continue  # a tie within rounding
            got = rule.judge(kind, frequency, bandwidth, rate, tolerance)
            assert got == expected, (kind, frequency, bandwidth, rate,
                                     tolerance)
            seen[got] += 1
    assert min(seen[v] for v in (rule.USABLE, rule.UNSTABLE,
                                 rule.INACCURATE)) > 100, seen
