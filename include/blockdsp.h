// blockdsp: real-time audio primitives on blocks of 32-bit float samples.
//
// Second-order Butterworth filters designed from hertz and run in place over
// mono or interleaved stereo buffers, element-wise buffer arithmetic and
// stereo mixing. Nothing here allocates, locks, or reports errors: callers
// pass valid pointers and counts (see README.md for the host's contract).
#ifndef BLOCKDSP_H
#define BLOCKDSP_H

// The release this header belongs to, for hosts that test it with #if. A
// test keeps these equal to the project version in CMakeLists.txt; they are
// macros alone, so the library exports nothing for them.
#define BLOCKDSP_VERSION_MAJOR 1
#define BLOCKDSP_VERSION_MINOR 0
#define BLOCKDSP_VERSION_PATCH 0

// On Windows the DLL exports the functions while it builds
// (BLOCKDSP_BUILDING_DLL) and its users import them; users of a static
// library define BLOCKDSP_STATIC, which the build does for them.
#if defined(_WIN32)
#if defined(BLOCKDSP_STATIC)
#define BLOCKDSP_API
#elif defined(BLOCKDSP_BUILDING_DLL)
#define BLOCKDSP_API __declspec(dllexport)
#else
#define BLOCKDSP_API __declspec(dllimport)
#endif
#else
#define BLOCKDSP_API __attribute__((visibility("default")))
#endif

// One second-order section with the history of two channels.
//
// Hosts allocate and own it. Every field starts at zero, so a fresh record
// has no coefficients, a silent history and a tail counter that behaves as
// if the filter had just had input.
struct CBWState {
  // The history of one channel: the last two inputs and outputs.
  struct Channel {
    float x1 = 0.0f;  // previous input
    float x2 = 0.0f;  // input two frames back
    float y1 = 0.0f;  // previous output
    float y2 = 0.0f;  // output two frames back
  };

  // y = a0*x + a1*x1 + a2*x2 - b1*y1 - b2*y2
  float a0 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  Channel hist[2];     // [0]: mono or left, [1]: right (stereo only)
  int tailFrames = 0;  // frames since the start of the last call with input
};

// ---- Setting -------------------------------------------------------------

// Sets the sample rate in hertz read by the design functions (no check).
BLOCKDSP_API void DSP_Init(int sampleRate);

// ---- Filter state and design ---------------------------------------------

// Zeroes the history of both channels; coefficients and tailFrames stay.
BLOCKDSP_API void DSP_BW_Reset(CBWState& state);
// Designs a Butterworth lowpass with its -3 dB point at `cutoff` hertz.
BLOCKDSP_API void DSP_BW_InitLowpass(CBWState& state, float cutoff);
// Designs a Butterworth highpass with its -3 dB point at `cutoff` hertz.
BLOCKDSP_API void DSP_BW_InitHighpass(CBWState& state, float cutoff);
// Designs a bandpass around `centre` hertz, `bandwidth` hertz wide.
BLOCKDSP_API void DSP_BW_InitBandpass(CBWState& state, float centre,
                                      float bandwidth);
// Designs a band-reject (notch) at `centre` hertz, `bandwidth` hertz wide.
BLOCKDSP_API void DSP_BW_InitBandreject(CBWState& state, float centre,
                                        float bandwidth);

// ---- Filter processing ---------------------------------------------------
// The mode is DSP_BW_INPUT, DSP_BW_OUTPUT, both or neither:
// DSP_BW_INPUT: the buffer holds input (else the input is silent);
// DSP_BW_OUTPUT: the output overwrites the buffer (else it is discarded).
// Returns false, touching nothing, when the input is silent and the tail has
// ended (more than DSP_BW_TAIL_FRAMES frames since the start of the last call
// with input). The constants have internal linkage: they add no symbol.
constexpr int DSP_BW_INPUT = 1;          // mode bit 0
constexpr int DSP_BW_OUTPUT = 2;         // mode bit 1
constexpr int DSP_BW_TAIL_FRAMES = 256;  // the ring-out after input, in frames

// Filters `frames` mono samples in place with channel 0's history.
BLOCKDSP_API bool DSP_BW_Work(CBWState& state, float* buffer,
                              unsigned long frames, int mode);
// Filters `frames` interleaved stereo frames (2*frames samples) in place.
BLOCKDSP_API bool DSP_BW_WorkStereo(CBWState& state, float* buffer,
                                    unsigned long frames, int mode);

// ---- Buffer operations (counts in samples) -------------------------------

// Sets n samples to +0.0.
BLOCKDSP_API void DSP_Zero(float* buffer, unsigned long n);
// Copies n samples bit for bit.
BLOCKDSP_API void DSP_Copy(float* dst, const float* src, unsigned long n);
// Copies n samples scaled by a linear gain: dst = src * gain.
BLOCKDSP_API void DSP_Copy(float* dst, const float* src, unsigned long n,
                           float gain);
// Accumulates n samples: dst = dst + src.
BLOCKDSP_API void DSP_Add(float* dst, const float* src, unsigned long n);
// Accumulates n samples scaled by a linear gain: dst = dst + src * gain.
BLOCKDSP_API void DSP_Add(float* dst, const float* src, unsigned long n,
                          float gain);
// Scales n samples in place by a linear gain: buffer = buffer * gain.
BLOCKDSP_API void DSP_Amp(float* buffer, unsigned long n, float gain);

// ---- Stereo mixing (counts in frames) ------------------------------------

// Adds a mono source to both channels of an interleaved stereo buffer.
BLOCKDSP_API void DSP_AddM2S(float* dst, const float* src,
                             unsigned long frames);
// Adds a mono source times one linear gain to both stereo channels.
BLOCKDSP_API void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                             float gain);
// Adds a mono source to a stereo buffer with a linear gain per channel.
BLOCKDSP_API void DSP_AddM2S(float* dst, const float* src, unsigned long frames,
                             float leftGain, float rightGain);
// Adds an interleaved stereo source times one linear gain.
BLOCKDSP_API void DSP_AddS2S(float* dst, const float* src, unsigned long frames,
                             float gain);

#endif  // BLOCKDSP_H
