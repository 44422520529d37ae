/*
 * Scales float samples to integer steps, adds noise from the channel's generator state, then
 * rounds, clips and shifts. The states advance with each sample, so consecutive blocks must pass
 * through one Ditherer in order. ditherBits decides from the two formats alone whether to dither.
 */
#include "dither.h"

#include <sndfile.h>

#include <cmath>

#include "output_format.h"

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Bits of a plain PCM encoding, else 0.
int pcmBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
      return 32;
    default:
      return 0;
  }
}

}  // namespace

Ditherer::Ditherer(int bits, int channels, std::uint64_t seed)
    : bits_(bits),
      channels_(channels),
      scale_(std::ldexp(1.0, bits - 1)),
      states_(channels) {
  for (int c = 0; c < channels; ++c) {
    // The + 1 gives channel 0 a nonzero multiple too, so its state isn't drawn from the bare seed.
    std::uint64_t mix = seed ^ (0xD1B54A32D192ED03ull * (c + 1));
    states_[c] = splitmix64(mix);
  }
}

double Ditherer::uniform(int channel) {
  // Keeps the top 53 bits, which a double holds exactly, so the result stays below 1.
  return static_cast<double>(splitmix64(states_[channel]) >> 11) * 0x1p-53;
}

void Ditherer::round(const float* samples, long frames, int* out) {
  const double top = scale_ - 1.0;
  for (long f = 0; f < frames; ++f) {
    for (int c = 0; c < channels_; ++c) {
      const long i = f * channels_ + c;
      const double x = samples[i];
      // Two draws for every sample, zeros too, so that the noise of a
      // sample does not depend on the samples before it.
      const double noise = uniform(c) - uniform(c);
      double q = 0.0;
      if (x != 0.0 && !std::isnan(x)) {
        q = std::nearbyint(x * scale_ + noise);
        // At 16 bits, 1.0 scales to 32768 and is clipped to 32767. Infinities must be clipped
        // before the integer cast, which is undefined for them.
        if (q > top) q = top;
        if (q < -scale_) q = -scale_;
      }
      const auto integer = static_cast<std::int64_t>(q);
      out[i] =
          static_cast<int>(static_cast<std::uint32_t>(integer) << (32 - bits_));
    }
  }
}

int ditherBits(int input, int output) {
  const int bits = pcmBits(output);
  if (bits == 0) return 0;
  const int inputBits = integerBitsOf(input);
  // 64 ranks above every PCM depth, so float input to 24 bits returns 24, while 16 to 16 returns
  // 0.
  const int depth = inputBits == 0 ? 64 : inputBits;
  return depth > bits ? bits : 0;
}
