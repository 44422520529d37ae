// The library's functions under plain C names, for the WebAssembly module of
// the JavaScript package: WebAssembly exports have no overloading, and the
// package's loader finds each function by one of these names. Each only
// forwards to the library. Counts are 32-bit, as JavaScript passes them.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "blockdsp.h"

#define BLOCKDSP_WASM_EXPORT \
  extern "C" __attribute__((used, visibility("default")))

// Filter designs, by the number the package gives each kind.
enum Kind : int { kLowpass = 0, kHighpass = 1, kBandpass = 2, kBandreject = 3 };

BLOCKDSP_WASM_EXPORT std::uint32_t bdsp_state_size() {
  return sizeof(CBWState);
}
// A new record (its fields as the header's defaults give them), or 0.
BLOCKDSP_WASM_EXPORT CBWState* bdsp_state_new() {
  void* p = std::malloc(sizeof(CBWState));
  return p != nullptr ? new (p) CBWState() : nullptr;
}
BLOCKDSP_WASM_EXPORT void bdsp_state_free(CBWState* s) { std::free(s); }
// Floats for the package's own buffers, or 0.
BLOCKDSP_WASM_EXPORT float* bdsp_floats_new(std::uint32_t n) {
  return static_cast<float*>(std::malloc(n * sizeof(float)));
}
BLOCKDSP_WASM_EXPORT void bdsp_floats_free(float* p) { std::free(p); }

BLOCKDSP_WASM_EXPORT void bdsp_init(int rate) { DSP_Init(rate); }
BLOCKDSP_WASM_EXPORT void bdsp_reset(CBWState* s) { DSP_BW_Reset(*s); }
BLOCKDSP_WASM_EXPORT void bdsp_design(CBWState* s, int kind, float frequency,
                                      float bandwidth) {
  switch (kind) {
    case kLowpass:
      DSP_BW_InitLowpass(*s, frequency);
      break;
    case kHighpass:
      DSP_BW_InitHighpass(*s, frequency);
      break;
    case kBandpass:
      DSP_BW_InitBandpass(*s, frequency, bandwidth);
      break;
    case kBandreject:
      DSP_BW_InitBandreject(*s, frequency, bandwidth);
      break;
    default:
      break;
  }
}
BLOCKDSP_WASM_EXPORT int bdsp_work(CBWState* s, float* buffer,
                                   std::uint32_t frames, int mode) {
  return DSP_BW_Work(*s, buffer, frames, mode) ? 1 : 0;
}
BLOCKDSP_WASM_EXPORT int bdsp_work_stereo(CBWState* s, float* buffer,
                                          std::uint32_t frames, int mode) {
  return DSP_BW_WorkStereo(*s, buffer, frames, mode) ? 1 : 0;
}

BLOCKDSP_WASM_EXPORT void bdsp_zero(float* b, std::uint32_t n) {
  DSP_Zero(b, n);
}
BLOCKDSP_WASM_EXPORT void bdsp_copy(float* d, const float* s, std::uint32_t n) {
  DSP_Copy(d, s, n);
}
BLOCKDSP_WASM_EXPORT void bdsp_copy_gain(float* d, const float* s,
                                         std::uint32_t n, float g) {
  DSP_Copy(d, s, n, g);
}
BLOCKDSP_WASM_EXPORT void bdsp_add(float* d, const float* s, std::uint32_t n) {
  DSP_Add(d, s, n);
}
BLOCKDSP_WASM_EXPORT void bdsp_add_gain(float* d, const float* s,
                                        std::uint32_t n, float g) {
  DSP_Add(d, s, n, g);
}
BLOCKDSP_WASM_EXPORT void bdsp_amp(float* b, std::uint32_t n, float g) {
  DSP_Amp(b, n, g);
}
BLOCKDSP_WASM_EXPORT void bdsp_add_m2s(float* d, const float* s,
                                       std::uint32_t frames) {
  DSP_AddM2S(d, s, frames);
}
BLOCKDSP_WASM_EXPORT void bdsp_add_m2s_gain(float* d, const float* s,
                                            std::uint32_t frames, float g) {
  DSP_AddM2S(d, s, frames, g);
}
BLOCKDSP_WASM_EXPORT void bdsp_add_m2s_pan(float* d, const float* s,
                                           std::uint32_t frames, float l,
                                           float r) {
  DSP_AddM2S(d, s, frames, l, r);
}
BLOCKDSP_WASM_EXPORT void bdsp_add_s2s(float* d, const float* s,
                                       std::uint32_t frames, float g) {
  DSP_AddS2S(d, s, frames, g);
}
