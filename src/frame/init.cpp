#include "blockdsp.h"
#include "frame/sample_rate.h"

namespace {
// Constant-initialised (zero) at load: no code of ours runs then.
int g_sampleRate = 0;
}  // namespace

int blockdsp::sampleRate() { return g_sampleRate; }

void DSP_Init(int sampleRate) { g_sampleRate = sampleRate; }
