#include "sample_checks.h"

#include <cmath>
#include <string>

void NonFiniteInput::repair(float* block, long frames, int channels,
                            long long first) {
  const long n = frames * channels;
  for (long i = 0; i < n; ++i) {
    if (!std::isfinite(block[i])) {
      block[i] = 0.0f;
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
