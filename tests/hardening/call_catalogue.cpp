/*
 * Builds one ordered list of prepared library calls when the catalogue is constructed, and runs or
 * names single entries of it. The entries hold raw pointers into the catalogue's own buffers and
 * filter records, so they are usable only while it lives. Order matters: the sample rate is set
 * first, because the design functions read it, and each filter is designed and reset before it
 * processes. The destination buffer is shared, so what one call writes is what a later one may
 * start from.
 */
#include "call_catalogue.h"

#include <cmath>
#include <limits>

namespace hardening {

namespace {

// The largest stereo call covers 300 frames, 600 floats from offset 0, so 656 leaves room. A
// longer count or a larger start offset must still fit.
constexpr std::size_t kFloats = 2 * 320 + 16;

// Counts that reach every remainder of the four- and two-way unrolled
// loops, and frame counts on both sides of the 256-frame tail.
constexpr unsigned long kBufferCounts[] = {0, 1, 2, 3, 4,  5,
                                           6, 7, 8, 9, 31, 64};
constexpr unsigned long kFilterFrames[] = {1, 2, 3, 64, 256, 257, 300};
constexpr int kModes[] = {-2, -1, 0, 1, 2, 3, 4, 5};
constexpr int kTails[] = {0, 250, 256, 257, 1000};

const char* nameOf(Function f) {
  switch (f) {
    case Function::Init:
      return "DSP_Init";
    case Function::Reset:
      return "DSP_BW_Reset";
    case Function::InitLowpass:
      return "DSP_BW_InitLowpass";
    case Function::InitHighpass:
      return "DSP_BW_InitHighpass";
    case Function::InitBandpass:
      return "DSP_BW_InitBandpass";
    case Function::InitBandreject:
      return "DSP_BW_InitBandreject";
    case Function::Work:
      return "DSP_BW_Work";
    case Function::WorkStereo:
      return "DSP_BW_WorkStereo";
    // Buffer calls take their name from their own function entry, so describe does not come here
    // for them.
    case Function::Buffer:
      break;
  }
  return "?";
}

}  // namespace

std::string describe(const Call& c) {
  const char* name =
      c.function == Function::Buffer ? c.buffer->name : nameOf(c.function);
  return std::string(name) + " count " + std::to_string(c.count) + " mode " +
         std::to_string(c.mode) + " tail " + std::to_string(c.tailFrames);
}

void perform(const Call& c) {
  switch (c.function) {
    case Function::Init:
      DSP_Init(c.mode);
      break;
    case Function::Reset:
      DSP_BW_Reset(*c.state);
      break;
    case Function::InitLowpass:
      DSP_BW_InitLowpass(*c.state, c.g1);
      break;
    case Function::InitHighpass:
      DSP_BW_InitHighpass(*c.state, c.g1);
      break;
    case Function::InitBandpass:
      DSP_BW_InitBandpass(*c.state, c.g1, c.g2);
      break;
    case Function::InitBandreject:
      DSP_BW_InitBandreject(*c.state, c.g1, c.g2);
      break;
    case Function::Work:
      // Stored before each run because calls share the record: a call listed with tail 257 starts
      // at 257 whatever ran before it.
      c.state->tailFrames = c.tailFrames;
      DSP_BW_Work(*c.state, c.dst, c.count, c.mode);
      break;
    case Function::WorkStereo:
      c.state->tailFrames = c.tailFrames;
      DSP_BW_WorkStereo(*c.state, c.dst, c.count, c.mode);
      break;
    case Function::Buffer:
      // src is null for the functions listed without a source.
      c.buffer->library(c.dst, c.src, c.count, c.g1, c.g2);
      break;
  }
}

// The buffers get their full size before any call is listed and are not resized after, since
// growing them would leave the stored pointers dangling.
CallCatalogue::CallCatalogue() : dst_(kFloats), src_(kFloats) {
  // Ordinary audio with a few special values among it, so that the paths
  // for NaN, infinities, denormals and signed zeros run as well.
  for (std::size_t i = 0; i < kFloats; ++i) {
    src_[i] = std::sin(0.37f * static_cast<float>(i)) * 0.8f;
    dst_[i] = std::cos(0.11f * static_cast<float>(i)) * 0.5f;
  }
  src_[5] = std::numeric_limits<float>::quiet_NaN();
  src_[9] = std::numeric_limits<float>::infinity();
  src_[13] = std::numeric_limits<float>::denorm_min();
  dst_[6] = -0.0f;
  dst_[10] = std::numeric_limits<float>::denorm_min();
  calls_.push_back(
      {Function::Init, nullptr, nullptr, nullptr, 0, 0, 0, 48000, 0, nullptr});
  addFilterCalls();
  addBufferCalls();
}

void CallCatalogue::addBufferCalls() {
  using buffer_functions::BufferFunction;
  // Keeps the address of f, so the function entry must outlive the list.
  const auto add = [this](const BufferFunction& f, float* dst, const float* src,
                          unsigned long n, float g1, float g2) {
    calls_.push_back(
        {Function::Buffer, &f, dst, src, n, g1, g2, 0, 0, nullptr});
  };
  for (unsigned long n : kBufferCounts) {
    // Start offsets 0 to 3 floats shift the buffers across 16-byte lines.
    for (std::size_t offset = 0; offset < 4; ++offset) {
      float* dst = dst_.data() + offset;
      // The offsets run opposite ways, 0 with 3, 1 with 2, 2 with 1 and 3 with 0, so source and
      // destination sit at different places within a 16-byte line in all four rounds.
      const float* src = src_.data() + (3 - offset);
      // The functions on one buffer, then those with a source.
      for (const BufferFunction& f : buffer_functions::kAll) {
        if (f.srcPerCount == 0) add(f, dst, nullptr, n, 0.5f, 0);
      }
      for (const BufferFunction& f : buffer_functions::kAll) {
        if (f.srcPerCount != 0) add(f, dst, src, n, -0.75f, 1.25f);
      }
      // The same buffer as source and destination, where that is allowed.
      add(buffer_functions::find("Add"), dst, dst, n, 0, 0);
      add(buffer_functions::find("CopyGain"), dst, dst, n, 3.0f, 0);
      add(buffer_functions::find("AddS2S"), dst, dst, n, 0.5f, 0);
    }
  }
}

void CallCatalogue::addFilterCalls() {
  const Function designs[] = {Function::InitLowpass, Function::InitHighpass,
                              Function::InitBandpass, Function::InitBandreject};
  for (int k = 0; k < 4; ++k) {
    CBWState* s = &filters_[k];
    // g1 runs through 1000, 1500, 2000 and 2500 over the four designs. Of these, perform passes
    // the 300 in g2 to the two band designs alone.
    calls_.push_back({designs[k], nullptr, nullptr, nullptr, 0,
                      1000.0f + 500.0f * k, 300.0f, 0, 0, s});
    calls_.push_back(
        {Function::Reset, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, s});
    for (Function f : {Function::Work, Function::WorkStereo}) {
      for (unsigned long frames : kFilterFrames) {
        for (int mode : kModes) {
          for (int tail : kTails) {
            // The start shifts with the frame count: 3 frames begin at float 3, 257 at float 1 and
            // 300 at float 0. Each filter gets 2 * 7 * 8 * 5 = 560 of these calls.
            calls_.push_back({f, nullptr, dst_.data() + (frames & 3), nullptr,
                              frames, 0, 0, mode, tail, s});
          }
        }
      }
    }
  }
}

}  // namespace hardening
