// Designing one instance's filter at the instance's own sample rate.
//
// The library keeps one sample rate for the whole process (DSP_Init), read
// by its design functions. Every plugin instance in the process designs
// through this function, which sets the rate and designs under one lock, so
// that two instances at different rates never mix them up. The lock is a
// spin lock on an atomic flag: taking it makes no system call, and it is
// held for one DSP_Init and one design only. Both plugin formats live in
// one shared object, so the lock is the same for LADSPA and LV2 instances.
//
// Code outside the plugins that calls DSP_Init in the same process cannot
// take this lock: it must not do so while a plugin instance may be
// designing (that is, during a plugin's run()), and it must set its own
// rate again before each design of its own.
#ifndef BLOCKDSP_PLUGINS_RATE_DESIGN_H
#define BLOCKDSP_PLUGINS_RATE_DESIGN_H

#include "blockdsp.h"
#include "filter_catalogue.h"

namespace plugins {

// Designs `state`'s coefficients (history and tail count untouched) for
// `response` at `sampleRate`, with `frequency` the cutoff or centre and
// `bandwidth` used by the band filters only.
void designAtRate(CBWState& state, Response response, int sampleRate,
                  float frequency, float bandwidth);

}  // namespace plugins

#endif  // BLOCKDSP_PLUGINS_RATE_DESIGN_H
