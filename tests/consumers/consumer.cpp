// A minimal host of the library, built by each consumer project to show that
// the header, the overloaded functions and the library itself are found.
#include <blockdsp.h>

#include <cmath>
#include <cstdio>

int main() {
  DSP_Init(48000);
  CBWState lowpass;
  DSP_BW_InitLowpass(lowpass, 1000.0f);
  DSP_BW_Reset(lowpass);

  // A constant input settles to the same constant through a lowpass.
  float ones[64];
  for (float& s : ones) s = 1.0f;
  float block[64];
  for (int i = 0; i < 64; ++i) {
    DSP_Copy(block, ones, 64, 0.5f);
    DSP_BW_Work(lowpass, block, 64, 3);
  }
  float stereo[2 * 64] = {};
  DSP_AddM2S(stereo, block, 64, 1.0f, 0.5f);
  const bool ok = std::fabs(block[63] - 0.5f) < 1e-5f &&
                  std::fabs(stereo[127] - 0.25f) < 1e-5f;
  std::printf("blockdsp consumer: %s\n", ok ? "ok" : "WRONG RESULT");
  return ok ? 0 : 1;
}
