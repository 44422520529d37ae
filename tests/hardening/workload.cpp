/*
 * Drives the library with a pseudo-random sequence of calls and condenses the outcome into words
 * that can be compared. One generator supplies the buffers, the choice of call and its arguments,
 * so adding, removing or moving a draw changes everything after it. Each step works on state left
 * by earlier steps and is hashed at once, so a difference still shows if later steps overwrite it.
 */
#include "workload.h"

#include <cstring>

namespace hardening {

namespace {

// 656 floats. The largest write is a stereo run of 300 frames at offset 7, which ends at 607.
constexpr std::size_t kBufferFloats = 2 * 320 + 16;

float fromBits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

}  // namespace

Workload::Workload(std::uint64_t seed, bool designs)
    : rng_(seed), designs_(designs), a_(kBufferFloats), b_(kBufferFloats) {
  fillRandom(a_);
  fillRandom(b_);
  for (CBWState& f : filters_) {
    // Tails of 0 to 399 frames, so a run of up to 300 frames may end before or after the tail
    // does.
    f.tailFrames = static_cast<int>(next() % 400);
  }
}

// splitmix64: small, fast and the same on every platform.
std::uint64_t Workload::next() {
  std::uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Mostly ordinary audio, sometimes any bit pattern at all (NaN payloads,
// infinities, denormals, signed zeros).
float Workload::randomSample() {
  const std::uint64_t r = next();
  // One draw in 16 on average. The test uses the low bits and the value the high 32, so the two do
  // not overlap.
  if ((r & 15) == 0) return fromBits(static_cast<std::uint32_t>(r >> 32));
  // Scales a signed 32-bit integer to -1 to 1: 0x40000000 is 2^30 and gives 0.5.
  return static_cast<float>(static_cast<std::int32_t>(r >> 32)) * 0x1p-31f;
}

float Workload::randomGain() {
  const std::uint64_t r = next();
  switch (r & 7) {
    case 0:
      return 0.0f;
    case 1:
      return -0.0f;
    case 2:
      return 1.0f;
    case 3:
      return fromBits(static_cast<std::uint32_t>(r >> 32));
    default:
      // Half of the draws land here and give gains from -2 to 2, twice the range of the samples.
      return static_cast<float>(static_cast<std::int32_t>(r >> 32)) * 0x1p-30f;
  }
}

void Workload::fillRandom(std::vector<float>& v) {
  for (float& x : v) x = randomSample();
}

void Workload::mix(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < n; ++i) {
    // An FNV-1a step: the multiply follows each byte's XOR, so the order of the bytes matters as
    // well as their values.
    hash_ = (hash_ ^ p[i]) * 1099511628211ull;
  }
}

void Workload::run(int steps) {
  // Nothing is reset between calls, so run(10) twice equals run(20).
  for (int i = 0; i < steps; ++i) oneStep();
}

void Workload::oneStep() {
  // Counts near the unrolling boundaries, and start offsets that move the
  // buffers off their natural alignment.
  const unsigned long n = next() % 40;
  float* dst = a_.data() + next() % 8;
  float* src = b_.data() + next() % 8;
  CBWState& f = filters_[next() % 4];
  int choice = static_cast<int>(next() % 19);
  // The redirected step skips the frequency draws, so the same seed gives a different sequence
  // once a design has been replaced.
  if (!designs_ && choice >= 1 && choice <= 4) choice = 0;  // a reset instead
  bool flag = false;
  switch (choice) {
    case 0:
      DSP_BW_Reset(f);
      break;
    case 1:
      DSP_BW_InitLowpass(f, 20.0f + static_cast<float>(next() % 20000));
      break;
    case 2:
      DSP_BW_InitHighpass(f, 20.0f + static_cast<float>(next() % 20000));
      break;
    case 3:
      DSP_BW_InitBandpass(f, 200.0f + static_cast<float>(next() % 15000),
                          20.0f + static_cast<float>(next() % 2000));
      break;
    case 4:
      DSP_BW_InitBandreject(f, 200.0f + static_cast<float>(next() % 15000),
                            20.0f + static_cast<float>(next() % 2000));
      break;
    case 5:
    case 6: {
      // Modes 0-3 and a few outside, frame counts that cross the tail.
      const int mode = static_cast<int>(next() % 8) - 1;
      const unsigned long frames = 1 + next() % 300;
      flag = choice == 5 ? DSP_BW_Work(f, dst, frames, mode)
                         : DSP_BW_WorkStereo(f, dst, frames, mode);
      break;
    }
    case 7:
      DSP_Zero(dst, n);
      break;
    case 8:
      DSP_Copy(dst, src, n);
      break;
    case 9:
      DSP_Copy(dst, src, n, randomGain());
      break;
    case 10:
      DSP_Add(dst, src, n);
      break;
    case 11:
      DSP_Add(dst, src, n, randomGain());
      break;
    case 12:
      DSP_Amp(dst, n, randomGain());
      break;
    case 13:
      DSP_AddM2S(dst, src, n);
      break;
    case 14:
      DSP_AddM2S(dst, src, n, randomGain());
      break;
    case 15:
      DSP_AddM2S(dst, src, n, randomGain(), randomGain());
      break;
    case 16:
      DSP_AddS2S(dst, src, n, randomGain());
      break;
    case 17:
      DSP_Add(dst, dst, n);
      break;  // the same buffer as source
    default:
      fillRandom(b_);
      break;  // fresh source material
  }
  // The choice is hashed after any redirection, and flag stays false for calls other than the two
  // filter runs. All of a_ is included, so a write outside the requested range shows too.
  mix(&choice, sizeof choice);
  mix(&flag, sizeof flag);
  mix(&f, sizeof f);
  mix(a_.data(), a_.size() * sizeof(float));
}

std::vector<std::uint32_t> Workload::fingerprint() const {
  std::vector<std::uint32_t> out;
  out.push_back(static_cast<std::uint32_t>(hash_));
  out.push_back(static_cast<std::uint32_t>(hash_ >> 32));
  auto append = [&out](const void* p, std::size_t bytes) {
    const std::size_t start = out.size();
    out.resize(start + bytes / 4);
    std::memcpy(out.data() + start, p, bytes);
  };
  // b_ is not hashed in each step, so its final contents are added here. Copying bits rather than
  // comparing floats keeps NaNs and signed zeros distinct.
  for (const CBWState& f : filters_) append(&f, sizeof f);
  append(a_.data(), a_.size() * sizeof(float));
  append(b_.data(), b_.size() * sizeof(float));
  return out;
}

}  // namespace hardening
