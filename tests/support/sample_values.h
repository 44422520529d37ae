// Random samples, gains and coefficients for differential tests, drawn so
// that the awkward values turn up often: signed zeros, denormals, the
// largest and smallest normals, infinities, quiet NaNs with payloads and
// signalling NaNs, next to ordinary audio-range values.
#ifndef BLOCKDSP_TESTS_SAMPLE_VALUES_H
#define BLOCKDSP_TESTS_SAMPLE_VALUES_H

#include <cstdint>
#include <cstring>
#include <random>

namespace samples {

inline float fromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

inline std::uint32_t toBits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The special values themselves; NaNs carry distinct payloads and signs.
inline float specialValue(std::mt19937& rng) {
  static const std::uint32_t kBits[] = {
      0x00000000u,  // +0.0
      0x80000000u,  // -0.0
      0x00000001u,  // smallest positive denormal
      0x80000001u,  // smallest negative denormal
      0x007fffffu,  // largest denormal
      0x00400000u,  // a mid denormal
      0x00800000u,  // smallest normal
      0x7f7fffffu,  // largest finite
      0xff7fffffu,  // most negative finite
      0x7f800000u,  // +inf
      0xff800000u,  // -inf
      0x7fc00000u,  // default quiet NaN
      0xffc00000u,  // negative quiet NaN
      0x7fc12345u,  // quiet NaN with a payload
      0xffe54321u,  // negative quiet NaN with a payload
      0x7f800001u,  // signalling NaN
      0x7fa00abcu,  // signalling NaN with a payload
      0xff812345u,  // negative signalling NaN
  };
  std::uniform_int_distribution<std::size_t> pick(
      0, sizeof kBits / sizeof kBits[0] - 1);
  return fromBits(kBits[pick(rng)]);
}

// Audio-range values of both signs and a spread of magnitudes.
inline float ordinaryValue(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> scale(0, 9);
  switch (scale(rng)) {
    case 0:
      return unit(rng) * 1e-30f;
    case 1:
      return unit(rng) * 1e-6f;
    case 2:
      return unit(rng) * 1e6f;
    case 3:
      return unit(rng) * 1e30f;
    default:
      return unit(rng);
  }
}

// A sample: mostly ordinary, one in `specialOneIn` special.
inline float randomSample(std::mt19937& rng, int specialOneIn = 8) {
  std::uniform_int_distribution<int> die(1, specialOneIn);
  return die(rng) == 1 ? specialValue(rng) : ordinaryValue(rng);
}

// A gain: the interesting exact ones (0, -0, 1, -1), ordinary values and
// now and then a special.
inline float randomGain(std::mt19937& rng) {
  static const float kExact[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f};
  std::uniform_int_distribution<int> kind(0, 5);
  switch (kind(rng)) {
    case 0: {
      std::uniform_int_distribution<std::size_t> pick(0, 5);
      return kExact[pick(rng)];
    }
    case 1:
      return specialValue(rng);
    default:
      return ordinaryValue(rng);
  }
}

}  // namespace samples

#endif
