/*
 * Runs a two-pole recurrence one sample at a time, and the buffer arithmetic one element at a
 * time, as the reference for bit-exact comparison. A design function turns the rate held in g_rate
 * into coefficients in a CBWState. The work functions then pass through a tail check, the sample
 * loop and a frame count that may clear the history. Set the rate before designing: a positive
 * cutoff over a zero rate makes tan return NaN, which spreads to the coefficients.
 */
#include "scalar_model.h"

#include <cmath>
#include <cstring>

namespace model {

namespace {

int g_rate = 0;

const double kPi = 3.141592653589793;

// One output of the recurrence for one channel; the input is read from the
// buffer only when `input` is set, the output written only when `output` is.
void filterSample(const CBWState& s, CBWState::Channel& h, float* sample,
                  bool input, bool output) {
  // Widening the float fields here makes each product below a double product; float times float
  // could round early.
  const double a0 = s.a0, a1 = s.a1, a2 = s.a2, b1 = s.b1, b2 = s.b2;
  float x = 0.0f;
  double sum;
  if (input) {
    x = *sample;
    sum = (((a0 * x + a1 * h.x1) + a2 * h.x2) - b2 * h.y2) - b1 * h.y1;
  } else {
    // Leaving the term out is not the same as adding a zero: +0 turns a sum of -0 into +0, and an
    // infinite a0 times 0 gives NaN.
    sum = ((a1 * h.x1 + a2 * h.x2) - b2 * h.y2) - b1 * h.y1;
  }
  const float y = static_cast<float>(sum);
  // Each older slot is filled before the newer one is overwritten. A silent step shifts in x = 0,
  // and y is kept even when the buffer is not written.
  h.x2 = h.x1;
  h.x1 = x;
  h.y2 = h.y1;
  h.y1 = y;
  if (output) *sample = y;
}

void clear(CBWState::Channel& h) {
  h.x1 = 0.0f;
  h.x2 = 0.0f;
  h.y1 = 0.0f;
  h.y2 = 0.0f;
}

// The tail rule at the start of a call: false means return false at once.
bool startCall(CBWState& s, int mode) {
  // Input restarts the count. After 100 input frames a silent call of 256 runs and brings it to
  // 356; the next silent call is turned away.
  if (mode & 1) {
    s.tailFrames = 0;
    return true;
  }
  return s.tailFrames <= kTailFrames;
}

// Counts the call's frames; true when the history is to be cleared.
bool endCall(CBWState& s, unsigned long frames) {
  // Added in 64 bits because an int sum could overflow, which is undefined.
  const long long sum =
      static_cast<long long>(s.tailFrames) + static_cast<long long>(frames);
  s.tailFrames = static_cast<int>(sum);
  return s.tailFrames > kTailFrames;
}

// Other modes process no samples, yet still pass the tail check and count their frames.
bool definedMode(int mode) { return mode >= 0 && mode <= 3; }

}  // namespace

void init(int sampleRate) { g_rate = sampleRate; }
int sampleRate() { return g_rate; }

// Clears the history only; the coefficients and tailFrames stay as they are.
void reset(CBWState& s) {
  clear(s.hist[0]);
  clear(s.hist[1]);
}

// At a cutoff of a quarter of the rate, C = 1 and A = 0.2929, so a1 = 0.5858, b1 is about 0 and b2
// = 0.1716. The gain at 0 Hz is then 1.1716 / 1.1716 = 1.
void initLowpass(CBWState& s, float cutoff) {
  const double fs = static_cast<double>(g_rate);
  const double sqrt2 = std::sqrt(2.0);
  const double C = 1.0 / std::tan(kPi * cutoff / fs);
  const double A = 1.0 / (1.0 + sqrt2 * C + C * C);
  s.a0 = static_cast<float>(A);
  s.a1 = static_cast<float>(2.0 * A);
  s.a2 = s.a0;
  s.b1 = static_cast<float>(2.0 * (1.0 - C * C) * A);
  s.b2 = static_cast<float>((1.0 - sqrt2 * C + C * C) * A);
}

// C is the tangent itself here, not its reciprocal, and a1 is negative, so a0 + a1 + a2 = 0 and a
// constant input dies away.
void initHighpass(CBWState& s, float cutoff) {
  const double fs = static_cast<double>(g_rate);
  const double sqrt2 = std::sqrt(2.0);
  const double C = std::tan(kPi * cutoff / fs);
  const double A = 1.0 / (1.0 + sqrt2 * C + C * C);
  s.a0 = static_cast<float>(A);
  s.a1 = static_cast<float>(-2.0 * A);
  s.a2 = s.a0;
  s.b1 = static_cast<float>(2.0 * (C * C - 1.0) * A);
  s.b2 = static_cast<float>((1.0 - sqrt2 * C + C * C) * A);
}

// The bandwidth alone sets C and A, while the centre enters only through D.
void initBandpass(CBWState& s, float centre, float bandwidth) {
  const double fs = static_cast<double>(g_rate);
  const double C = 1.0 / std::tan(kPi * bandwidth / fs);
  const double D = 2.0 * std::cos(2.0 * kPi * centre / fs);
  const double A = 1.0 / (1.0 + C);
  s.a0 = static_cast<float>(A);
  s.a1 = 0.0f;
  s.a2 = -s.a0;
  s.b1 = static_cast<float>(-A * D * C);
  s.b2 = static_cast<float>((C - 1.0) * A);
}

void initBandreject(CBWState& s, float centre, float bandwidth) {
  const double fs = static_cast<double>(g_rate);
  const double C = std::tan(kPi * bandwidth / fs);
  const double D = 2.0 * std::cos(2.0 * kPi * centre / fs);
  const double A = 1.0 / (1.0 + C);
  s.a0 = static_cast<float>(A);
  s.a1 = static_cast<float>(-A * D);
  s.a2 = s.a0;
  // Sharing the rounded float keeps a1 and b1 bit-identical.
  s.b1 = s.a1;
  s.b2 = static_cast<float>((1.0 - C) * A);
}

// Returns false, with buffer and state untouched, only for a call without input once the tail has
// run out.
bool work(CBWState& s, float* buffer, unsigned long frames, int mode) {
  if (!startCall(s, mode)) return false;
  for (unsigned long i = 0; definedMode(mode) && i < frames; ++i) {
    filterSample(s, s.hist[0], buffer + i, (mode & 1) != 0, (mode & 2) != 0);
  }
  // Exactly 256 input frames keep the history; 257 clear it.
  if (endCall(s, frames)) clear(s.hist[0]);
  return true;
}

// Both channels share one tail count, which advances by frames, not by samples.
bool workStereo(CBWState& s, float* buffer, unsigned long frames, int mode) {
  if (!startCall(s, mode)) return false;
  for (unsigned long i = 0; definedMode(mode) && i < frames; ++i) {
    filterSample(s, s.hist[0], buffer + 2 * i, (mode & 1) != 0,
                 (mode & 2) != 0);
    filterSample(s, s.hist[1], buffer + 2 * i + 1, (mode & 1) != 0,
                 (mode & 2) != 0);
  }
  if (endCall(s, frames)) {
    clear(s.hist[0]);
    clear(s.hist[1]);
  }
  return true;
}

void zero(float* buffer, unsigned long n) {
  for (unsigned long i = 0; i < n; ++i) buffer[i] = 0.0f;
}

void copy(float* dst, const float* src, unsigned long n) {
  // Word by word, so no value passes through a float register.
  for (unsigned long i = 0; i < n; ++i) {
    std::memcpy(dst + i, src + i, sizeof(float));
  }
}

void copy(float* dst, const float* src, unsigned long n, float gain) {
  for (unsigned long i = 0; i < n; ++i) {
    const float p = src[i] * gain;
    dst[i] = p;
  }
}

void add(float* dst, const float* src, unsigned long n) {
  for (unsigned long i = 0; i < n; ++i) {
    const float sum = dst[i] + src[i];
    dst[i] = sum;
  }
}

void add(float* dst, const float* src, unsigned long n, float gain) {
  for (unsigned long i = 0; i < n; ++i) {
    const float p = src[i] * gain;
    // The product is already a float here, so the sum starts from its rounded value.
    const float sum = dst[i] + p;
    dst[i] = sum;
  }
}

void amp(float* buffer, unsigned long n, float gain) {
  for (unsigned long i = 0; i < n; ++i) {
    const float p = buffer[i] * gain;
    buffer[i] = p;
  }
}

// Here dst holds 2 * frames floats and src holds frames: {1, 2} plus {3} becomes {4, 5}.
void addM2S(float* dst, const float* src, unsigned long frames) {
  for (unsigned long i = 0; i < frames; ++i) {
    dst[2 * i] = dst[2 * i] + src[i];
    dst[2 * i + 1] = dst[2 * i + 1] + src[i];
  }
}

void addM2S(float* dst, const float* src, unsigned long frames, float gain) {
  for (unsigned long i = 0; i < frames; ++i) {
    const float p = src[i] * gain;
    dst[2 * i] = dst[2 * i] + p;
    dst[2 * i + 1] = dst[2 * i + 1] + p;
  }
}

void addM2S(float* dst, const float* src, unsigned long frames, float leftGain,
            float rightGain) {
  for (unsigned long i = 0; i < frames; ++i) {
    const float left = src[i] * leftGain;
    const float right = src[i] * rightGain;
    dst[2 * i] = dst[2 * i] + left;
    dst[2 * i + 1] = dst[2 * i + 1] + right;
  }
}

void addS2S(float* dst, const float* src, unsigned long frames, float gain) {
  for (unsigned long i = 0; i < frames; ++i) {
    const float left = src[2 * i] * gain;
    const float right = src[2 * i + 1] * gain;
    dst[2 * i] = dst[2 * i] + left;
    dst[2 * i + 1] = dst[2 * i + 1] + right;
  }
}

}  // namespace model
