// The library's one process-wide setting, shared by DSP_Init and the filter
// design functions. Internal: not exported.
#ifndef BLOCKDSP_FRAME_SAMPLE_RATE_H
#define BLOCKDSP_FRAME_SAMPLE_RATE_H

namespace blockdsp {

// The sample rate in hertz last passed to DSP_Init; 0 until then.
int sampleRate();

}  // namespace blockdsp

#endif
