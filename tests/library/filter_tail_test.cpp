// The tail rule and the modes, checked against the contract directly rather
// than through the model: the ring-out sequence, the 256-frame threshold,
// what each mode may touch, stereo against mono, and the settling of a
// lowpass and a highpass fed a constant.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "bit_compare.h"
#include "blockdsp.h"
#include "guarded_buffer.h"
#include "scalar_model.h"

// The header's constants are the contract's numbers: the mode bits, and
// the tail the model (written from the contract) counts.
static_assert(DSP_BW_INPUT == 1 && DSP_BW_OUTPUT == 2, "mode bits");
static_assert(DSP_BW_TAIL_FRAMES == model::kTailFrames, "tail length");

namespace {

using guarded::Access;
using guarded::GuardedBuffer;

enum class Layout { Mono, Stereo };

// How a layout prints in test listings and failure messages.
void PrintTo(Layout layout, std::ostream* os) {
  *os << (layout == Layout::Mono ? "Mono" : "Stereo");
}

bool run(Layout layout, CBWState& s, float* buffer, unsigned long frames,
         int mode) {
  return layout == Layout::Mono ? DSP_BW_Work(s, buffer, frames, mode)
                                : DSP_BW_WorkStereo(s, buffer, frames, mode);
}

std::size_t samplesOf(Layout layout, unsigned long frames) {
  return layout == Layout::Mono ? frames : 2 * frames;
}

// A 1 kHz lowpass at 48 kHz that has had 64 frames of input, so its history
// is far from zero; tailFrames is 64.
CBWState soundingFilter(Layout layout) {
  DSP_Init(48000);
  CBWState s;
  DSP_BW_InitLowpass(s, 1000.0f);
  DSP_BW_Reset(s);
  std::vector<float> block(samplesOf(layout, 64));
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = std::sin(0.05f * static_cast<float>(i)) + 0.5f;
  }
  EXPECT_TRUE(run(layout, s, block.data(), 64, 3));
  return s;
}

bool historyIsZero(const CBWState::Channel& ch) {
  const float zeros[4] = {};
  return sameBits(zeros, &ch.x1, 4);
}

bool historyIsLive(const CBWState::Channel& ch) {
  return ch.y1 != 0.0f && ch.y2 != 0.0f;
}

class FilterTail : public ::testing::TestWithParam<Layout> {};

// Blocks of 64: three silent blocks ring out, the fourth takes the count to
// 320 and clears the history, the fifth is refused and touches nothing.
TEST_P(FilterTail, RingsOutThenEnds) {
  const Layout layout = GetParam();
  CBWState s = soundingFilter(layout);
  ASSERT_EQ(s.tailFrames, 64);
  std::vector<float> block(samplesOf(layout, 64));
  for (int expected : {128, 192, 256}) {
    ASSERT_TRUE(run(layout, s, block.data(), 64, 2));
    EXPECT_EQ(s.tailFrames, expected);
    EXPECT_TRUE(historyIsLive(s.hist[0]));
    EXPECT_NE(block[0], 0.0f) << "a ringing block produces output";
  }
  ASSERT_TRUE(run(layout, s, block.data(), 64, 2));
  EXPECT_EQ(s.tailFrames, 320);
  EXPECT_TRUE(historyIsZero(s.hist[0]));
  EXPECT_TRUE(historyIsZero(s.hist[1]));

  const CBWState ended = s;
  GuardedBuffer untouchable(samplesOf(layout, 64));
  untouchable.setAccess(Access::None);
  EXPECT_FALSE(run(layout, s, untouchable.data(), 64, 2));
  EXPECT_FALSE(run(layout, s, untouchable.data(), 64, 0));
  EXPECT_TRUE(sameState(ended, s));
}

// The count may reach 256 and the history survives; 257 clears it.
TEST_P(FilterTail, ClearsOnlyAbove256) {
  const Layout layout = GetParam();
  struct Row {
    int tailBefore;
    unsigned long frames;
    bool cleared;
  };
  const Row kRows[] = {{250, 6, false},  {250, 7, true}, {0, 256, false},
                       {0, 257, true},   {256, 1, true}, {-10, 266, false},
                       {-10, 267, true}, {255, 1, false}};
  for (const Row& row : kRows) {
    SCOPED_TRACE("tail " + std::to_string(row.tailBefore) + " + " +
                 std::to_string(row.frames));
    CBWState s = soundingFilter(layout);
    s.tailFrames = row.tailBefore;
    std::vector<float> block(samplesOf(layout, row.frames));
    ASSERT_TRUE(run(layout, s, block.data(), row.frames, 2));
    EXPECT_EQ(s.tailFrames, row.tailBefore + static_cast<int>(row.frames));
    EXPECT_EQ(historyIsZero(s.hist[0]), row.cleared);
  }
}

// Input restarts an ended tail whatever the count held; a reset or a new
// design does not.
TEST_P(FilterTail, OnlyInputRestartsAnEndedTail) {
  const Layout layout = GetParam();
  std::vector<float> block(samplesOf(layout, 16), 0.25f);
  for (int ended : {257, 320, 100000}) {
    CBWState s = soundingFilter(layout);
    s.tailFrames = ended;
    DSP_BW_Reset(s);
    EXPECT_FALSE(run(layout, s, block.data(), 16, 2));
    DSP_BW_InitHighpass(s, 500.0f);
    EXPECT_FALSE(run(layout, s, block.data(), 16, 0));
    EXPECT_EQ(s.tailFrames, ended);
    for (int mode : {3, 1, 5, -1}) {
      s.tailFrames = ended;
      EXPECT_TRUE(run(layout, s, block.data(), 16, mode)) << "mode " << mode;
      EXPECT_EQ(s.tailFrames, 16);
    }
    EXPECT_TRUE(run(layout, s, block.data(), 16, 2));
  }
}

// A block with input longer than the tail is filtered normally, then leaves
// the record ended.
TEST_P(FilterTail, LongInputBlockEndsTheTail) {
  const Layout layout = GetParam();
  std::vector<float> whole(samplesOf(layout, 300));
  for (std::size_t i = 0; i < whole.size(); ++i) {
    whole[i] = std::cos(0.01f * static_cast<float>(i * i));
  }
  std::vector<float> halves = whole;
  CBWState a = soundingFilter(layout);
  CBWState b = a;
  ASSERT_TRUE(run(layout, a, whole.data(), 300, 3));
  ASSERT_TRUE(run(layout, b, halves.data(), 150, 3));
  ASSERT_TRUE(run(layout, b, halves.data() + samplesOf(layout, 150), 150, 3));
  EXPECT_TRUE(sameResults(halves.data(), whole.data(), whole.size()));
  EXPECT_EQ(a.tailFrames, 300);
  EXPECT_TRUE(historyIsZero(a.hist[0]));
  EXPECT_TRUE(historyIsZero(a.hist[1]));
  EXPECT_FALSE(run(layout, a, whole.data(), 1, 2));
}

// Mode 1 reads only and advances the history as mode 3 does; mode 0 touches
// no buffer and advances it as mode 2 does.
TEST_P(FilterTail, DiscardingModesAdvanceLikeWritingOnes) {
  const Layout layout = GetParam();
  struct Row {
    int mode;
    int writingTwin;
    Access access;
  };
  for (const Row& row :
       {Row{1, 3, Access::ReadOnly}, Row{0, 2, Access::None}}) {
    SCOPED_TRACE("mode " + std::to_string(row.mode));
    GuardedBuffer buffer(samplesOf(layout, 100));
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = 0.01f * static_cast<float>(i % 17) - 0.08f;
    }
    std::vector<float> copy(buffer.begin(), buffer.end());
    CBWState discarding = soundingFilter(layout);
    CBWState writing = discarding;
    buffer.setAccess(row.access);
    ASSERT_TRUE(run(layout, discarding, buffer.data(), 100, row.mode));
    buffer.setAccess(Access::ReadWrite);
    ASSERT_TRUE(run(layout, writing, copy.data(), 100, row.writingTwin));
    EXPECT_TRUE(sameState(writing, discarding));
  }
  CBWState s = soundingFilter(layout);
  EXPECT_TRUE(run(layout, s, nullptr, 100, 0)) << "mode 0 with no buffer";
}

// After a reset a silent block computes nothing but zeros, whatever the
// buffer held.
TEST_P(FilterTail, SilentBlockAfterResetWritesZeros) {
  const Layout layout = GetParam();
  for (bool highpass : {false, true}) {
    CBWState s = soundingFilter(layout);
    if (highpass) DSP_BW_InitHighpass(s, 3000.0f);
    DSP_BW_Reset(s);
    std::vector<float> block(samplesOf(layout, 50), NAN);
    ASSERT_TRUE(run(layout, s, block.data(), 50, 2));
    for (float y : block) ASSERT_EQ(y, 0.0f);
  }
}

// Modes outside 0..3 process nothing, but bit 0 still decides the tail rule
// and the frames are counted.
TEST_P(FilterTail, UndefinedModesOnlyCount) {
  const Layout layout = GetParam();
  struct Row {
    int mode;
    int tailBefore;
    unsigned long frames;
    bool result;
    int tailAfter;
    bool cleared;
  };
  const Row kRows[] = {
      {5, 1000, 10, true, 10, false},  {5, 0, 300, true, 300, true},
      {-1, 1000, 10, true, 10, false}, {4, 100, 10, true, 110, false},
      {4, 250, 10, true, 260, true},   {4, 257, 10, false, 257, false},
      {-2, 100, 10, true, 110, false}, {-2, 300, 10, false, 300, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode) + " tail " +
                 std::to_string(row.tailBefore));
    CBWState s = soundingFilter(layout);
    s.tailFrames = row.tailBefore;
    const CBWState before = s;
    GuardedBuffer untouchable(samplesOf(layout, row.frames));
    untouchable.setAccess(Access::None);
    EXPECT_EQ(run(layout, s, untouchable.data(), row.frames, row.mode),
              row.result);
    EXPECT_EQ(s.tailFrames, row.tailAfter);
    CBWState expected = before;
    expected.tailFrames = row.tailAfter;
    if (row.cleared) {
      DSP_BW_Reset(expected);
      if (layout == Layout::Mono) expected.hist[1] = before.hist[1];
    }
    EXPECT_TRUE(sameState(expected, s));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FilterTail,
                         ::testing::Values(Layout::Mono, Layout::Stereo),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param == Layout::Mono ? "Mono"
                                                             : "Stereo";
                         });

// Stereo with the same signal in both channels and equal histories gives
// two equal channels, each equal to the mono function's output.
TEST(FilterStereo, EqualChannelsMatchMono) {
  CBWState mono = soundingFilter(Layout::Mono);
  mono.hist[1] = mono.hist[0];
  CBWState stereo = mono;
  std::vector<float> m(200), st(400);
  for (std::size_t i = 0; i < m.size(); ++i) {
    m[i] = st[2 * i] = st[2 * i + 1] = std::sin(0.3f * static_cast<float>(i));
  }
  ASSERT_TRUE(DSP_BW_Work(mono, m.data(), 200, 3));
  ASSERT_TRUE(DSP_BW_WorkStereo(stereo, st.data(), 200, 3));
  for (std::size_t i = 0; i < m.size(); ++i) {
    ASSERT_EQ(samples::toBits(m[i]), samples::toBits(st[2 * i])) << i;
    ASSERT_EQ(samples::toBits(m[i]), samples::toBits(st[2 * i + 1])) << i;
  }
  EXPECT_TRUE(sameBits(&mono.hist[0].x1, &stereo.hist[0].x1, 4));
  EXPECT_TRUE(sameBits(&mono.hist[0].x1, &stereo.hist[1].x1, 4));
}

// When the tail ends, mono clears channel 0 only; stereo clears both.
TEST(FilterStereo, MonoClearsOnlyChannelZero) {
  CBWState s = soundingFilter(Layout::Stereo);
  ASSERT_TRUE(historyIsLive(s.hist[1]));
  const CBWState::Channel right = s.hist[1];
  std::vector<float> block(300);
  ASSERT_TRUE(DSP_BW_Work(s, block.data(), 300, 2));
  EXPECT_TRUE(historyIsZero(s.hist[0]));
  EXPECT_TRUE(sameBits(&right.x1, &s.hist[1].x1, 4));
}

// Fed a constant in blocks of at most 256 frames, a lowpass settles on it
// and a highpass settles below the smallest normal float.
TEST(FilterSettling, ConstantInput) {
  DSP_Init(44100);
  struct Row {
    bool highpass;
    unsigned long block;
  };
  for (const Row& row :
       {Row{false, 256}, Row{false, 100}, Row{true, 256}, Row{true, 37}}) {
    SCOPED_TRACE(std::string(row.highpass ? "highpass" : "lowpass") +
                 " blocks of " + std::to_string(row.block));
    CBWState s;
    if (row.highpass) {
      DSP_BW_InitHighpass(s, 1000.0f);
    } else {
      DSP_BW_InitLowpass(s, 1000.0f);
    }
    DSP_BW_Reset(s);
    std::vector<float> block(row.block);
    for (int i = 0; i < 20000 / static_cast<int>(row.block); ++i) {
      std::fill(block.begin(), block.end(), 0.5f);
      ASSERT_TRUE(DSP_BW_Work(s, block.data(), row.block, 3));
    }
    for (float y : block) {
      if (row.highpass) {
        ASSERT_LT(std::fabs(y), FLT_MIN);
      } else {
        ASSERT_NEAR(y, 0.5f, 1e-5f);
      }
    }
  }
}

}  // namespace
