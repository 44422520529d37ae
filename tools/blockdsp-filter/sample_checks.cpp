/*
 * Scans blocks of samples for values that need a warning and keeps running totals across blocks.
 * The two non-finite checks first make a fast pass over the block and look at single samples only
 * if it finds something; the input check also zeroes what it finds, so it has to run before
 * filtering. Each warning is built from the totals so far and is empty while the count is 0.
 */
#include "sample_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Whether any of the n samples is NaN or infinite: the exponent all ones.
// Branch-free, so that the compiler can vectorise the common case.
bool anyNonFinite(const float* samples, long n) {
  constexpr std::uint32_t kExponent = 0x7F800000u;
  std::uint32_t largest = 0;
  for (long i = 0; i < n; ++i) {
    std::uint32_t word;
    std::memcpy(&word, &samples[i], sizeof word);
    // The mask drops sign and mantissa, and no masked word can exceed kExponent, so the maximum
    // equals it exactly when some sample has all exponent bits set.
    largest = std::max(largest, word & kExponent);
  }
  return largest == kExponent;
}

}  // namespace

void NonFiniteInput::repair(float* block, long frames, int channels,
                            long long first) {
  const long n = frames * channels;
  if (!anyNonFinite(block, n)) return;
  for (long i = 0; i < n; ++i) {
    if (!std::isfinite(block[i])) {
      block[i] = 0.0f;
      // Samples are interleaved, so dividing by the channel count gives the frame: with 2 channels
      // and first = 1000, i = 5 is frame 1002.
      if (count_++ == 0) firstFrame_ = first + i / channels;
    }
  }
}

std::string NonFiniteInput::warning(const std::string& input) const {
  if (count_ == 0) return "";
  return "'" + input + "' has " + std::to_string(count_) +
         (count_ == 1 ? " sample that is" : " samples that are") +
         " NaN or infinite, the first in frame " + std::to_string(firstFrame_) +
         " (counted from 0); filtered as 0";
}

void NonFiniteOutput::count(const float* block, long frames, int channels,
                            long long first) {
  const long n = frames * channels;
  if (!anyNonFinite(block, n)) return;
  for (long i = 0; i < n; ++i) {
    // The finiteness test must come first: the increment runs only for bad samples.
    if (!std::isfinite(block[i]) && count_++ == 0) {
      firstFrame_ = first + i / channels;
    }
  }
}

std::string NonFiniteOutput::warning(const std::string& output) const {
  if (count_ == 0) return "";
  return std::to_string(count_) +
         (count_ == 1 ? " output sample is" : " output samples are") +
         " NaN or infinite in '" + output + "', the first in frame " +
         std::to_string(firstFrame_) +
         " (counted from 0): the filters or gains overflowed the float range";
}

// Exactly 1.0 is not counted, nor is NaN, which compares false.
void ClippedOutput::count(const float* samples, long n) {
  for (long i = 0; i < n; ++i) {
    // libsndfile clips these to the largest integers (infinities too).
    if (std::fabs(samples[i]) > 1.0f) ++count_;
  }
}

std::string ClippedOutput::warning(const std::string& output) const {
  if (count_ == 0) return "";
  return std::to_string(count_) +
         (count_ == 1 ? " sample was" : " samples were") +
         " beyond full scale and clipped in '" + output + "'";
}
