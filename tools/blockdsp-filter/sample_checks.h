// The faults the tool finds in the samples it passes, counted for one
// warning each: non-finite input, and output beyond an integer format's
// full scale.
#ifndef BLOCKDSP_FILTER_SAMPLE_CHECKS_H
#define BLOCKDSP_FILTER_SAMPLE_CHECKS_H

#include <string>

// NaN and infinite input samples, replaced by 0 before filtering so that
// one of them does not spread through the filters' history.
class NonFiniteInput {
 public:
  // Replaces them in `frames` frames of `channels` interleaved samples
  // that start at frame `first` of the input.
  void repair(float* block, long frames, int channels, long long first);
  // "" if there were none, else the warning that names their count and
  // the first frame that held one.
  std::string warning(const std::string& input) const;

 private:
  long long count_ = 0;
  long long firstFrame_ = -1;
};

// NaN and infinite output samples: what overflow of the float range in the
// filters or gains leaves, written as they are (or as the format converts
// them).
class NonFiniteOutput {
 public:
  // Counts them in `frames` frames of `channels` interleaved samples that
  // start at output frame `first`.
  void count(const float* block, long frames, int channels, long long first);
  std::string warning(const std::string& output) const;
  long long total() const { return count_; }
  long long firstFrame() const { return firstFrame_; }

 private:
  long long count_ = 0;
  long long firstFrame_ = -1;
};

// Samples beyond full scale (magnitude above 1), which an integer output
// format clips.
class ClippedOutput {
 public:
  void count(const float* samples, long n);
  std::string warning(const std::string& output) const;

 private:
  long long count_ = 0;
};

#endif  // BLOCKDSP_FILTER_SAMPLE_CHECKS_H
