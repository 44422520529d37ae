// Properties of the buffer and mixing functions that hold between library
// functions, independently of the scalar model: overloads that must agree,
// exact results of special gains, and the sign rules of IEEE arithmetic the
// contract spells out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bit_compare.h"
#include "blockdsp.h"
#include "guarded_buffer.h"
#include "sample_values.h"

namespace {

std::vector<float> randomBuffer(std::size_t n, std::mt19937& rng,
                                int specialOneIn = 6) {
  std::vector<float> v(n);
  for (float& x : v) x = samples::randomSample(rng, specialOneIn);
  return v;
}

const unsigned long kCounts[] = {1, 2, 3, 5, 7, 8, 33, 257};

// The plain copy moves words: NaN payloads (signalling ones too), -0.0 and
// denormals arrive unchanged.
TEST(BufferIdentities, PlainCopyKeepsEveryBit) {
  std::mt19937 rng(1);
  for (unsigned long n : kCounts) {
    const std::vector<float> src = randomBuffer(n, rng, 1);
    std::vector<float> dst(n, 1.0f);
    DSP_Copy(dst.data(), src.data(), n);
    EXPECT_TRUE(sameBits(src.data(), dst.data(), n)) << "n=" << n;
  }
}

// Copying a buffer onto itself writes nothing at all, not even the words it
// holds: a buffer the host has made read-only may be passed as both, and
// the call returns without a fault. The counts cover every path of the
// copy, the vector loop and the library's move of long blocks included.
TEST(BufferIdentities, CopyOntoItselfWritesNothing) {
  std::mt19937 rng(2);
  for (unsigned long n : {1ul, 3ul, 100ul, 257ul, 4096ul, 70000ul, 300000ul}) {
    SCOPED_TRACE("n=" + std::to_string(n));
    guarded::GuardedBuffer buffer(n);
    const std::vector<float> before = randomBuffer(n, rng, 1);
    std::copy(before.begin(), before.end(), buffer.begin());
    buffer.setAccess(guarded::Access::ReadOnly);
    DSP_Copy(buffer.data(), buffer.data(), n);
    EXPECT_TRUE(sameBits(before.data(), buffer.data(), n));
  }
}

// Gain 1.0 copies values (a NaN stays a NaN); gain 0.0 makes zeros of the
// sample's sign, in Amp and in the gain copy.
TEST(BufferIdentities, UnitAndZeroGains) {
  std::mt19937 rng(2);
  for (unsigned long n : kCounts) {
    SCOPED_TRACE("n=" + std::to_string(n));
    const std::vector<float> src = randomBuffer(n, rng);
    std::vector<float> copied(n), amped = src;
    DSP_Copy(copied.data(), src.data(), n, 1.0f);
    EXPECT_TRUE(sameResults(src.data(), copied.data(), n));
    DSP_Amp(amped.data(), n, 0.0f);
    DSP_Copy(copied.data(), src.data(), n, 0.0f);
    for (unsigned long i = 0; i < n; ++i) {
      if (!std::isfinite(src[i])) continue;
      const float zero = std::signbit(src[i]) ? -0.0f : 0.0f;
      EXPECT_EQ(samples::toBits(amped[i]), samples::toBits(zero)) << i;
      EXPECT_EQ(samples::toBits(copied[i]), samples::toBits(zero)) << i;
    }
  }
}

// Adding a buffer to itself doubles it; a negative gain subtracts.
TEST(BufferIdentities, DoublingAndSubtracting) {
  std::mt19937 rng(3);
  for (unsigned long n : kCounts) {
    SCOPED_TRACE("n=" + std::to_string(n));
    std::vector<float> v = randomBuffer(n, rng, 1000);
    const std::vector<float> original = v;
    DSP_Add(v.data(), v.data(), n);
    for (unsigned long i = 0; i < n; ++i) {
      ASSERT_EQ(v[i], 2.0f * original[i]) << i;
    }
    std::vector<float> diff = original;
    DSP_Add(diff.data(), original.data(), n, -1.0f);
    std::vector<float> bus(2 * n, 0.0f);
    DSP_AddM2S(bus.data(), original.data(), n);
    DSP_AddM2S(bus.data(), original.data(), n, -1.0f);
    for (unsigned long i = 0; i < n; ++i) {
      if (!std::isfinite(original[i])) continue;
      ASSERT_EQ(diff[i], 0.0f) << i;
      ASSERT_EQ(bus[2 * i], 0.0f) << i;
      ASSERT_EQ(bus[2 * i + 1], 0.0f) << i;
    }
  }
}

// The three mono-to-stereo overloads agree at unity gain, and a stereo
// source at gain 1.0 is the plain accumulate over twice the count.
TEST(BufferIdentities, UnityGainOverloadsAgree) {
  std::mt19937 rng(4);
  for (unsigned long n : kCounts) {
    SCOPED_TRACE("n=" + std::to_string(n));
    const std::vector<float> mono = randomBuffer(n, rng);
    const std::vector<float> stereo = randomBuffer(2 * n, rng);
    const std::vector<float> bus = randomBuffer(2 * n, rng);
    std::vector<float> plain = bus, one = bus, pan = bus;
    DSP_AddM2S(plain.data(), mono.data(), n);
    DSP_AddM2S(one.data(), mono.data(), n, 1.0f);
    DSP_AddM2S(pan.data(), mono.data(), n, 1.0f, 1.0f);
    EXPECT_TRUE(sameResults(plain.data(), one.data(), 2 * n));
    EXPECT_TRUE(sameResults(plain.data(), pan.data(), 2 * n));
    std::vector<float> s2s = bus, add = bus;
    DSP_AddS2S(s2s.data(), stereo.data(), n, 1.0f);
    DSP_Add(add.data(), stereo.data(), 2 * n);
    EXPECT_TRUE(sameResults(add.data(), s2s.data(), 2 * n));
  }
}

// One gain for a mono source forms one product per frame: a bus whose
// channels are equal stays equal, whatever the rounding.
TEST(BufferIdentities, OneGainKeepsEqualChannelsEqual) {
  std::mt19937 rng(5);
  for (unsigned long n : kCounts) {
    const std::vector<float> mono = randomBuffer(n, rng, 1000);
    std::vector<float> bus(2 * n);
    for (unsigned long i = 0; i < n; ++i) {
      bus[2 * i] = bus[2 * i + 1] = samples::ordinaryValue(rng);
    }
    DSP_AddM2S(bus.data(), mono.data(), n, samples::ordinaryValue(rng));
    for (unsigned long i = 0; i < n; ++i) {
      ASSERT_EQ(samples::toBits(bus[2 * i]), samples::toBits(bus[2 * i + 1]))
          << "frame " << i << " of " << n;
    }
  }
}

// Panned hard left (gains 1 and 0) the right channel keeps its values, but
// for the two cases IEEE arithmetic dictates: -0.0 + (+0.0) is +0.0, and an
// infinite or NaN source sample times 0 is NaN.
TEST(BufferIdentities, HardLeftPan) {
  std::mt19937 rng(6);
  for (unsigned long n : kCounts) {
    SCOPED_TRACE("n=" + std::to_string(n));
    const std::vector<float> mono = randomBuffer(n, rng, 3);
    std::vector<float> bus = randomBuffer(2 * n, rng, 3);
    for (unsigned long i = 0; i < n; i += 2) bus[2 * i + 1] = -0.0f;
    const std::vector<float> before = bus;
    DSP_AddM2S(bus.data(), mono.data(), n, 1.0f, 0.0f);
    for (unsigned long i = 0; i < n; ++i) {
      const float right = before[2 * i + 1];
      const float src = mono[i];
      float want = right;
      if (!std::isfinite(src)) {
        want = NAN;
      } else if (samples::toBits(right) == samples::toBits(-0.0f) &&
                 !std::signbit(src)) {
        want = 0.0f;
      }
      EXPECT_TRUE(sameResults(&want, &bus[2 * i + 1], 1)) << "frame " << i;
      const float left = before[2 * i] + src;
      EXPECT_TRUE(sameResults(&left, &bus[2 * i], 1)) << "frame " << i;
    }
  }
}

}  // namespace
