/*
 * Zeroes both channels' filter history, leaving coefficients and tail count unchanged.
 */
#include "blockdsp.h"
#include "filters/tail.h"

void DSP_BW_Reset(CBWState& state) {
  blockdsp::clearChannel(state.hist[0]);
  blockdsp::clearChannel(state.hist[1]);
}
