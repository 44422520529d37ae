"""The filter designs against independent references: SciPy's Butterworth
design for the lowpass and highpass coefficients, and the response
properties the designs promise, measured from the library's own output."""

import numpy as np
import pytest
import scipy.signal

from measure import design, impulse_response, response_at, stored_coefficients

RATES = (8000, 22050, 44100, 48000, 96000)
# Cutoffs as fractions of the sample rate, from fs/100 to 0.45 fs; fs/4
# itself is left out because b1 is then 0 only to within rounding.
FRACTIONS = (0.01, 0.0227, 0.05, 0.1, 0.2, 0.3, 0.4, 0.45)


@pytest.mark.parametrize("btype", ["lowpass", "highpass"])
@pytest.mark.parametrize("rate", RATES)
@pytest.mark.parametrize("fraction", FRACTIONS)
def test_coefficients_match_scipy_butter(btype, rate, fraction):
    cutoff = np.float32(fraction * rate)
    state = design(btype, rate, cutoff)
    b, a = scipy.signal.butter(2, float(cutoff) / (rate / 2), btype=btype)
    reference = np.array([b[0], b[1], b[2], a[1], a[2]])
    stored = np.array(state.coefficients())
    # Each coefficient is the exact design rounded once to float32: at most
    # one float32 step from SciPy's double-precision value.
    step = np.spacing(np.abs(reference).astype(np.float32)).astype(np.float64)
    assert np.all(np.abs(stored - reference) <= step), (stored, reference)


def band_settings():
    for rate in (44100, 48000, 96000):
        for fraction in (0.01, 0.05, 0.2, 0.3, 0.45):
            centre = fraction * rate
            for width in (0.1, 0.5, 1.0):
                bandwidth = width * centre
                if centre + bandwidth / 2 < rate / 2:
                    yield rate, centre, bandwidth


@pytest.mark.parametrize("rate", (44100, 48000, 96000))
@pytest.mark.parametrize("fraction", (0.01, 0.03, 0.1, 0.25, 0.4, 0.45))
def test_lowpass_unity_at_dc_and_minus_3db_at_cutoff(rate, fraction):
    cutoff = fraction * rate
    h = impulse_response(design("lowpass", rate, cutoff))
    assert abs(response_at(h, 0.0, rate)) == pytest.approx(1, abs=1e-3)
    assert abs(response_at(h, cutoff, rate)) == pytest.approx(
        1 / np.sqrt(2), abs=1e-3)


@pytest.mark.parametrize("rate", (44100, 48000, 96000))
@pytest.mark.parametrize("fraction", (0.01, 0.03, 0.1, 0.25, 0.4, 0.45))
def test_highpass_unity_at_nyquist_and_minus_3db_at_cutoff(rate, fraction):
    cutoff = fraction * rate
    h = impulse_response(design("highpass", rate, cutoff))
    assert abs(response_at(h, rate / 2, rate)) == pytest.approx(1, abs=1e-3)
    assert abs(response_at(h, cutoff, rate)) == pytest.approx(
        1 / np.sqrt(2), abs=1e-3)


@pytest.mark.parametrize("rate, centre, bandwidth", list(band_settings()))
def test_bandpass_unity_at_centre(rate, centre, bandwidth):
    h = impulse_response(design("bandpass", rate, centre, bandwidth))
    assert abs(response_at(h, centre, rate)) == pytest.approx(1, abs=1e-3)


@pytest.mark.parametrize("rate, centre, bandwidth", list(band_settings()))
def test_bandreject_zero_at_centre_and_unity_at_dc(rate, centre, bandwidth):
    h = impulse_response(design("bandreject", rate, centre, bandwidth))
    assert abs(response_at(h, centre, rate)) == pytest.approx(0, abs=1e-3)
    assert abs(response_at(h, 0.0, rate)) == pytest.approx(1, abs=1e-3)


SETTINGS = [
    ("lowpass", 44100, 441.0, None),
    ("lowpass", 48000, 12000.0, None),
    ("highpass", 44100, 100.0, None),
    ("highpass", 96000, 30000.0, None),
    ("bandpass", 44100, 1000.0, 200.0),
    ("bandpass", 48000, 15000.0, 6000.0),
    ("bandreject", 44100, 3000.0, 500.0),
    ("bandreject", 96000, 40000.0, 4000.0),
]


@pytest.mark.parametrize("kind, rate, frequency, bandwidth", SETTINGS)
def test_measured_response_matches_freqz_of_stored_coefficients(
        kind, rate, frequency, bandwidth):
    state = design(kind, rate, frequency, bandwidth)
    b, a = stored_coefficients(state)
    h = impulse_response(state)
    measured = np.fft.rfft(h.astype(np.float64))
    w, expected = scipy.signal.freqz(b, a, worN=len(measured),
                                     include_nyquist=True)
    assert np.allclose(w, np.linspace(0, np.pi, len(measured)))
    # The recurrence rounds each output to float32: the measured response
    # is the exact one of the stored coefficients plus that rounding noise.
    assert np.max(np.abs(measured - expected)) < 1e-4
