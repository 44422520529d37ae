// Rounding the float output to an integer format with TPDF dither: each
// sample, in steps of the output's least significant bit, gets the
// difference of two independent uniform numbers in [0, 1) added (noise of
// a triangular density over (-1, 1) steps) before it is rounded to the
// nearest integer and clipped to the format's range. Exact zeros are left
// exact zeros, so that digital silence stays silent. The noise comes from
// one generator per channel (splitmix64) seeded from the seed and the
// channel, so that a run is the same for the same seed, and a channel's
// noise does not depend on the channel count.
#ifndef BLOCKDSP_FILTER_DITHER_H
#define BLOCKDSP_FILTER_DITHER_H

#include <cstdint>
#include <vector>

class Ditherer {
 public:
  // `bits`: 8 to 32, the integers of the output; `channels` interleaved.
  Ditherer(int bits, int channels, std::uint64_t seed);

  // `frames` frames of `samples` as libsndfile's full-scale ints: the
  // rounded value shifted into the top `bits` bits of an int32. NaN
  // becomes 0, infinities the largest integers.
  void round(const float* samples, long frames, int* out);

 private:
  double uniform(int channel);

  int bits_;
  int channels_;
  double scale_;  // 2^(bits - 1)
  std::vector<std::uint64_t> states_;
};

// Whether the output of format `output` is dithered by default when the
// input has format `input`: `output` stores integers of a plain PCM
// encoding (8, 16, 24 or 32 bits, also in FLAC) with fewer bits than the
// input (float, double and compressed inputs count as deeper than any).
// Returns those bits, or 0.
int ditherBits(int input, int output);

#endif  // BLOCKDSP_FILTER_DITHER_H
