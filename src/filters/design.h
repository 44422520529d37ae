// Constants shared by the four design functions. Internal: not exported.
#ifndef BLOCKDSP_FILTERS_DESIGN_H
#define BLOCKDSP_FILTERS_DESIGN_H

#include "frame/sample_rate.h"

namespace blockdsp {

constexpr double kPi = 3.141592653589793;

// The current sample rate as a double, read once per design.
inline double designRate() { return static_cast<double>(sampleRate()); }

}  // namespace blockdsp

#endif
