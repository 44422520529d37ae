"""Which filter designs are usable, judged on the coefficients the library
stores.

The library designs in double and stores each coefficient as a float. At
low frequencies those floats no longer describe the filter asked for: the
poles reach the unit circle, or the gain is far from the intended one. A
design is usable when

  - the sample rate is a positive integer, and every frequency (the
    cutoff, or the centre and the bandwidth) is finite and, as the float
    the library receives, lies strictly between 0 and half the rate;
  - the stored filter is stable: with b1 and b2 widened to double,
    |b2| < 1 and |b1| < 1 + b2;
  - its gain |H(e^jw)|, computed in double from the stored floats, is
    within 0.5 dB of the same design computed in double throughout, at the
    cutoff (lowpass, highpass), at the centre and the band edges centre +-
    bandwidth/2 (bandpass) or at the band edges (band-reject), an edge
    only where it lies strictly between 0 and half the rate;
  - a band-reject is at least NOTCH_FLOOR_DB deep at its centre.

This is the rule of blockdsp-filter and the plugins (tools/frontend/design.h
in the source tree), tested against it.

A band-reject filter's float coefficients also set how deep its notch is:
its depth, the loss at the centre frequency computed in double from the
stored floats, is refused below NOTCH_FLOOR_DB (20 dB: the notch then
removes less than 90% of a tone at its centre), and reported with a
ShallowNotchWarning below NOTCH_WARN_DB (60 dB) by blockdsp.Filter and
blockdsp.filter.

A refused design is reported with the lowest frequency that works at that
rate: on a grid of 1/96-octave steps from 0.001 Hz, the smallest grid point
from which every grid point up to a quarter of the rate is usable (with
the same bandwidth for the band filters). The floats fail the same way
just below half the rate, so a refused design above a quarter of the rate
is told the highest frequency that works instead: the highest grid point
from rate/4 up such that it and every grid point below it down to rate/4
are usable.
"""

import cmath
import math
import threading

import numpy as np

from . import library as lib
from .state import CBWState

KINDS = ("lowpass", "highpass", "bandpass", "bandreject")
BAND_KINDS = ("bandpass", "bandreject")
TOLERANCE_DB = 0.5
NOTCH_FLOOR_DB = 20.0  # a shallower notch is refused
NOTCH_WARN_DB = 60.0  # a shallower one is reported with a warning

# What judge() finds.
USABLE = "usable"
OUT_OF_RANGE = "out of range"
UNSTABLE = "unstable"
INACCURATE = "inaccurate"
SHALLOW_NOTCH = "shallow notch"

_PI = 3.141592653589793  # the library's constant
_MAX_RATE = 2**31 - 1

_DESIGNERS = {
    "lowpass": lib.DSP_BW_InitLowpass,
    "highpass": lib.DSP_BW_InitHighpass,
    "bandpass": lib.DSP_BW_InitBandpass,
    "bandreject": lib.DSP_BW_InitBandreject,
}

# The library's sample rate is one process-wide setting. This module keeps
# the value last given to DSP_Init from Python, so that a design at another
# rate can put it back afterwards; the lock keeps designs on several threads
# from interleaving their rate changes.
_rate_lock = threading.RLock()
_library_rate = 0  # the library's rate before any DSP_Init


def set_library_rate(rate):
    """Calls DSP_Init(rate) and remembers the rate."""
    global _library_rate
    with _rate_lock:
        lib.DSP_Init(rate)
        _library_rate = rate


def library_rate():
    """The rate last set from Python (0 before the first)."""
    return _library_rate


def check_kind(kind):
    if kind not in KINDS:
        raise ValueError("kind must be one of %s, not %r"
                         % (", ".join(repr(k) for k in KINDS), kind))
    return kind


def check_rate(rate):
    """The rate as an int, or ValueError naming the valid range."""
    if isinstance(rate, bool) or not isinstance(rate, (int, np.integer)) \
            or not 1 <= rate <= _MAX_RATE:
        raise ValueError("the sample rate must be an integer number of "
                         "hertz from 1 to %d, not %r" % (_MAX_RATE, rate))
    return int(rate)


def number(name, value):
    """`value` as a Python float, or ValueError."""
    if isinstance(value, bool):
        raise ValueError("%s must be a number, not %r" % (name, value))
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError("%s must be a number, not %r" % (name, value)) \
            from None


def as_float32(value):
    """The float the library receives for `value` (rounded to nearest)."""
    with np.errstate(over="ignore"):
        return float(np.float32(value))


def design_into(state, kind, frequency, bandwidth, rate):
    """Designs `state` through the library at `rate` (frequencies as the
    floats the library receives); the library's rate is put back after."""
    with _rate_lock:
        lib.DSP_Init(rate)
        try:
            if kind in BAND_KINDS:
                _DESIGNERS[kind](state, frequency, bandwidth)
            else:
                _DESIGNERS[kind](state, frequency)
        finally:
            lib.DSP_Init(_library_rate)


def stored_coefficients(kind, frequency, bandwidth, rate):
    """(a0, a1, a2, b1, b2) as the library designs and stores them at
    `rate`, designed in a scratch record."""
    state = CBWState()
    design_into(state, kind, frequency, bandwidth, rate)
    return state.coefficients()


def exact_coefficients(kind, f, bw, fs):
    """The library's design formulas, every value kept in double."""
    if kind == "lowpass":
        c = 1.0 / math.tan(_PI * f / fs)
        a = 1.0 / (1.0 + math.sqrt(2.0) * c + c * c)
        return (a, 2.0 * a, a, 2.0 * (1.0 - c * c) * a,
                (1.0 - math.sqrt(2.0) * c + c * c) * a)
    if kind == "highpass":
        c = math.tan(_PI * f / fs)
        a = 1.0 / (1.0 + math.sqrt(2.0) * c + c * c)
        return (a, -2.0 * a, a, 2.0 * (c * c - 1.0) * a,
                (1.0 - math.sqrt(2.0) * c + c * c) * a)
    if kind == "bandpass":
        c = 1.0 / math.tan(_PI * bw / fs)
        d = 2.0 * math.cos(2.0 * _PI * f / fs)
        a = 1.0 / (1.0 + c)
        return (a, 0.0, -a, -a * d * c, (c - 1.0) * a)
    c = math.tan(_PI * bw / fs)
    d = 2.0 * math.cos(2.0 * _PI * f / fs)
    a = 1.0 / (1.0 + c)
    return (a, -a * d, a, -a * d, (1.0 - c) * a)


def is_stable(coefficients):
    """Both poles strictly inside the unit circle."""
    b1, b2 = coefficients[3], coefficients[4]
    return abs(b2) < 1.0 and abs(b1) < 1.0 + b2


def gain_db(coefficients, frequency, rate):
    """20 log10 |H(e^jw)| at `frequency` hertz, in double; -inf at a zero,
    inf or nan at a pole."""
    a0, a1, a2, b1, b2 = coefficients
    z1 = cmath.exp(-2j * _PI * frequency / rate)
    z2 = z1 * z1
    denominator = 1.0 + b1 * z1 + b2 * z2
    if denominator == 0:
        return math.inf
    magnitude = abs((a0 + a1 * z1 + a2 * z2) / denominator)
    return 20.0 * math.log10(magnitude) if magnitude > 0 else -math.inf


def check_points(kind, frequency, bandwidth, rate):
    """Where the gain is compared: the cutoff; a bandpass's centre and band
    edges; a band-reject's band edges; each edge only where it lies
    strictly between 0 and half the rate."""
    points = [] if kind == "bandreject" else [frequency]
    if kind in BAND_KINDS:
        for edge in (frequency - bandwidth / 2.0, frequency + bandwidth / 2.0):
            if _inside(edge, rate):
                points.append(edge)
    return tuple(points)


def gain_errors(kind, frequency, bandwidth, rate):
    """The stored design's gain minus the double design's, in dB, at each
    check point (nan where either gain is not finite)."""
    f32, bw32 = as_float32(frequency), as_float32(bandwidth or 0.0)
    stored = stored_coefficients(kind, f32, bw32, rate)
    exact = exact_coefficients(kind, frequency, bandwidth, rate)
    errors = []
    for point in check_points(kind, frequency, bandwidth, rate):
        error = gain_db(stored, point, rate) - gain_db(exact, point, rate)
        errors.append(error if math.isfinite(error) else math.nan)
    return stored, errors


def _inside(value, rate):
    return 0.0 < value < rate / 2.0


def in_range(kind, frequency, bandwidth, rate):
    """Every frequency the library receives lies in (0, rate/2)."""
    f32 = as_float32(frequency)
    if not (math.isfinite(frequency) and _inside(f32, rate)):
        return False
    if kind in BAND_KINDS:
        return math.isfinite(bandwidth) and \
            _inside(as_float32(bandwidth), rate)
    return True


def judge(kind, frequency, bandwidth, rate, tolerance_db=TOLERANCE_DB):
    """USABLE, OUT_OF_RANGE, UNSTABLE, INACCURATE (gain off by more than
    `tolerance_db` at a check point) or SHALLOW_NOTCH (a band-reject less
    than NOTCH_FLOOR_DB deep at its centre)."""
    if not in_range(kind, frequency, bandwidth, rate):
        return OUT_OF_RANGE
    stored, errors = gain_errors(kind, frequency, bandwidth, rate)
    if not is_stable(stored):
        return UNSTABLE
    if not all(abs(e) <= tolerance_db for e in errors):  # False for nan
        return INACCURATE
    if kind == "bandreject" and \
            not -gain_db(stored, frequency, rate) >= NOTCH_FLOOR_DB:
        return SHALLOW_NOTCH
    return USABLE


def grid(rate):
    """The 1/96-octave grid from 0.001 Hz up to (not including) rate/2."""
    points = []
    step = 0
    while True:
        g = 0.001 * 2.0 ** (step / 96.0)
        if not g < rate / 2.0:
            return points
        points.append(g)
        step += 1


def lowest_on_grid(passes, rate):
    """The smallest grid point g from which every grid point up to rate/4
    satisfies passes(g) (above rate/4: the first that does), or None."""
    lowest = None
    quarter = rate / 4.0
    for g in grid(rate):
        ok = passes(g)
        if ok and lowest is None:
            lowest = g
        if not ok and g <= quarter:
            lowest = None
        if g > quarter and lowest is not None:
            break
    return lowest


def lowest_usable(kind, bandwidth, rate, tolerance_db=TOLERANCE_DB):
    """The lowest frequency that works at this rate (with this bandwidth
    for the band filters): lowest_on_grid of judge() == USABLE."""
    return lowest_on_grid(
        lambda g: judge(kind, g, bandwidth, rate, tolerance_db) == USABLE,
        rate)


def highest_usable(kind, bandwidth, rate, tolerance_db=TOLERANCE_DB):
    """The highest grid point from rate/4 up such that it and every grid
    point between rate/4 and it are usable, or None."""
    highest = None
    for g in grid(rate):
        if g < rate / 4.0:
            continue
        if judge(kind, g, bandwidth, rate, tolerance_db) != USABLE:
            break
        highest = g
    return highest


def hertz(value):
    return "%.6g Hz" % value


class ShallowNotchWarning(UserWarning):
    """A band-reject design whose notch, with the library's float
    coefficients, is shallower than NOTCH_WARN_DB at its centre."""


def notch_depth_db(kind, frequency, bandwidth, rate):
    """A band-reject filter's loss at its centre frequency in dB (positive:
    the depth of the notch; inf where the stored zeros fall on it),
    computed in double from the float coefficients the library stores;
    None for the other kinds."""
    if kind != "bandreject":
        return None
    stored = stored_coefficients(kind, as_float32(frequency),
                                 as_float32(bandwidth), rate)
    return -gain_db(stored, frequency, rate)


def notch_warning(kind, frequency, bandwidth, rate):
    """The warning text for a usable band-reject design whose notch is
    shallower than NOTCH_WARN_DB, else None."""
    depth = notch_depth_db(kind, frequency, bandwidth, rate)
    if depth is None or not depth < NOTCH_WARN_DB:
        return None
    return ("bandreject at %s with a bandwidth of %s at %d Hz: with the "
            "library's float coefficients the notch is only %.1f dB deep at "
            "its centre; the depth follows how the coefficients round, so a "
            "slightly different centre or bandwidth can be much deeper"
            % (hertz(frequency), hertz(bandwidth), rate, depth))


def check_design(kind, frequency, bandwidth, rate):
    """Raises ValueError unless the design is usable; the message names the
    valid range, or the lowest frequency that works at this rate."""
    band = kind in BAND_KINDS
    what = "centre" if band else "cutoff"
    nyquist = hertz(rate / 2.0)
    if not math.isfinite(frequency) or \
            not _inside(as_float32(frequency), rate):
        raise ValueError("%s: the %s must be a finite frequency strictly "
                         "between 0 and %s (half the rate %d Hz), not %r"
                         % (kind, what, nyquist, rate, frequency))
    if band and not in_range(kind, frequency, bandwidth, rate):
        raise ValueError("%s: the bandwidth must be a finite frequency "
                         "strictly between 0 and %s (half the rate %d Hz), "
                         "not %r" % (kind, nyquist, rate, bandwidth))
    fault = judge(kind, frequency, bandwidth, rate)
    if fault == USABLE:
        return
    design = "%s at %s%s" % (kind, hertz(frequency),
                             " with a bandwidth of %s" % hertz(bandwidth)
                             if band else "")
    if fault == UNSTABLE:
        reason = "the library's float coefficients make it unstable"
    elif fault == SHALLOW_NOTCH:
        reason = ("with the library's float coefficients its notch is only "
                  "%.1f dB deep at the centre, less than %g dB (the depth "
                  "follows how the coefficients round, so a slightly "
                  "different centre or bandwidth can be much deeper)"
                  % (notch_depth_db(kind, frequency, bandwidth, rate),
                     NOTCH_FLOOR_DB))
    else:
        reason = ("with the library's float coefficients its gain is more "
                  "than %g dB off the intended response" % TOLERANCE_DB)
    high = frequency > rate / 4.0
    limit = highest_usable(kind, bandwidth, rate) if high else \
        lowest_usable(kind, bandwidth, rate)
    if limit is None:
        advice = "no %s works at this rate with this bandwidth" % what
    else:
        advice = "the %s %s that works at %d Hz%s is %s" % (
            "highest" if high else "lowest", what, rate,
            " with this bandwidth" if band else "", hertz(limit))
    raise ValueError("%s is unusable at %d Hz: %s; %s"
                     % (design, rate, reason, advice))
