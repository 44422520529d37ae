// Filter designs as blockdsp-filter and the plugins make and judge them.
//
// The library designs in double and stores each coefficient as a float. At
// low frequencies (and close to half the rate) those floats no longer
// describe the filter asked for: the poles reach the unit circle, the gain
// is far from the intended one, or a notch no longer reaches far down.
// This is the one place that says which designs are usable, by the rule
// below; the front-ends refuse (blockdsp-filter) or clamp into (plugins)
// what it allows.
#ifndef BLOCKDSP_FRONTEND_DESIGN_H
#define BLOCKDSP_FRONTEND_DESIGN_H

#include <blockdsp.h>

#include "filter_kind.h"

namespace frontend {

// y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2, in double.
struct Coefficients {
  double a0, a1, a2, b1, b2;
};

// The five coefficients of `state`, widened to double.
Coefficients storedCoefficients(const CBWState& state);

// The library's design formulas with every value kept in double: the
// filter the float coefficients stand for. `bandwidth` is read by the band
// filters only.
Coefficients exactDesign(FilterKind kind, double frequency, double bandwidth,
                         double sampleRate);

// Designs `state` through the library's design function for `kind`, at the
// library's current sample rate (coefficients only; history and tail count
// stay). The caller sets the rate, under whatever lock it shares it with.
void designStored(CBWState& state, FilterKind kind, float frequency,
                  float bandwidth);

// Both poles strictly inside the unit circle: |b2| < 1 and |b1| < 1 + b2.
bool isStable(const Coefficients& c);

// |H(e^jw)| at `frequency` hertz, in double: 0 at a zero, inf or NaN at a
// pole.
double gainAt(const Coefficients& c, double frequency, double sampleRate);

// How far a band-reject pulls its centre down, in dB (positive):
// -20 log10 |H(e^jw0)| from the stored coefficients, w0 = 2 pi centre / fs.
// The exact design's depth is infinite; the float coefficients put the
// zeros just off the unit circle or beside the centre, which sets it.
double notchDepthDb(const Coefficients& stored, double centre,
                    double sampleRate);

constexpr double kToleranceDb = 0.5;    // gain error allowed at a check point
constexpr double kNotchFloorDb = 20.0;  // shallower notches are refused
// blockdsp-filter warns about notches shallower than this (still usable).
constexpr double kNotchWarningDb = 60.0;

enum class Verdict {
  Usable,
  OutOfRange,    // a frequency or bandwidth outside (0, fs/2), or fs <= 0
  Unstable,      // a pole of the stored filter on or outside |z| = 1
  Inaccurate,    // its gain misses the exact design's by more than allowed
  ShallowNotch,  // a band-reject less than kNotchFloorDb deep at its centre
};

// The rule. A design (frequency, the cutoff or centre; bandwidth, for the
// band filters) at `sampleRate` whose library design is `stored` is usable
// when
//  1. the rate is finite and positive, and the frequency (for band filters
//     the bandwidth too), as the float the library is given, lies strictly
//     between 0 and fs/2;
//  2. the stored filter is stable (isStable);
//  3. at each check point its gain is within `toleranceDb` of the exact
//     design's (from `frequency` and `bandwidth` as given): the cutoff
//     (lowpass, highpass); the centre and the band edges (bandpass); the
//     band edges (band-reject). A band edge is centre -+ bandwidth / 2 and
//     is a check point only where it lies strictly between 0 and fs/2;
//  4. a band-reject is at least kNotchFloorDb deep at its centre.
// Band edges beyond 0 Hz or fs/2 are left out rather than judged at their
// mirror image: the mirror lies inside the band, for a band-reject in the
// stop band (on the centre itself, at worst) where the gain is far below
// -3 dB and a comparison in dB turns on the rounding of a tiny number;
// the notch's depth is judged by step 4 instead. At least one edge always
// lies inside: if centre - bw/2 <= 0 then centre + bw/2 < bw < fs/2.
Verdict judgeStored(FilterKind kind, double frequency, double bandwidth,
                    double sampleRate, const Coefficients& stored,
                    double toleranceDb = kToleranceDb);

// Step 1 of the rule alone.
bool inRange(FilterKind kind, double frequency, double bandwidth,
             double sampleRate);

// The rule applied to the library's own design, made here: sets the
// library's sample rate (DSP_Init) to `sampleRate`. For single-threaded
// programs; the plugins design under their rate lock and call judgeStored.
Verdict judge(FilterKind kind, double frequency, double bandwidth,
              int sampleRate, double toleranceDb = kToleranceDb);

// The check points of step 3 that lie inside (0, fs/2); returns how many
// of `points` (room for 3) it filled.
int checkPoints(FilterKind kind, double frequency, double bandwidth,
                double sampleRate, double points[3]);

// The usable range as told to users, on a grid of 1/96-octave steps from
// 0.001 Hz: the lowest grid point from which every grid point up to fs/4
// is usable (with the same bandwidth for band filters), or a negative
// value when there is none. Sets the library's rate, as judge() does.
double lowestUsableFrequency(FilterKind kind, double bandwidth, int sampleRate);

// The highest grid point from fs/4 up such that it and every grid point
// between fs/4 and it are usable, or a negative value.
double highestUsableFrequency(FilterKind kind, double bandwidth,
                              int sampleRate);

}  // namespace frontend

#endif  // BLOCKDSP_FRONTEND_DESIGN_H
