// Which filter designs the tool accepts. The library stores its coefficients
// as floats; at low frequencies those floats no longer describe the filter
// asked for (the poles leave the unit circle, or the gain is far off), so
// such designs are refused instead of filtering garbage.
#ifndef BLOCKDSP_FILTER_DESIGN_CHECK_H
#define BLOCKDSP_FILTER_DESIGN_CHECK_H

#include "options.h"

// Why a design is refused, or Usable.
enum class DesignFault {
  Usable,
  OutOfRange,  // a frequency or bandwidth outside (0, fs/2), or fs <= 0
  Unstable,    // a pole of the stored float filter on or outside |z| = 1
  Inaccurate,  // its gain misses the double-precision design by > 0.5 dB
};

// Judges the filter `kind` (not Gain) at `frequency` hertz (cutoff or
// centre) with `bandwidth` hertz (band filters only) at `sampleRate`:
//  1. the sample rate must be finite and positive, and the frequency (for
//     band filters the bandwidth too), as the float the library is given,
//     in (0, fs/2);
//  2. the library's float coefficients must give a stable filter:
//     |b2| < 1 and |b1| < 1 + b2;
//  3. their gain, in dB, must lie within 0.5 dB of the same design in double
//     precision at the cutoff (lowpass, highpass), the centre (bandpass) or
//     both band edges, frequency +- bandwidth/2 (band-reject).
// Designs through the library, so it sets the library's sample rate.
DesignFault judgeDesign(Stage::Kind kind, double frequency, double bandwidth,
                        double sampleRate);

// The lowest frequency of a grid of 1/96-octave steps from 0.001 Hz that
// is usable together with every grid point above it up to fs/4 (the same
// bandwidth for band filters), or a negative value when there is none.
double lowestUsableFrequency(Stage::Kind kind, double bandwidth,
                             double sampleRate);

// The highest frequency of that grid from fs/4 up such that it and every
// grid point between fs/4 and it are usable, or a negative value.
double highestUsableFrequency(Stage::Kind kind, double bandwidth,
                              double sampleRate);

// Throws ToolError, naming the lowest (or, above fs/4, the highest) usable
// frequency, unless every filter stage is usable at `sampleRate`.
void checkDesigns(const std::vector<Stage>& stages, int sampleRate);

#endif  // BLOCKDSP_FILTER_DESIGN_CHECK_H
