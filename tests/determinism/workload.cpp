#include "workload.h"

#include <cfenv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "blockdsp.h"
#include "page_memory.h"

namespace determinism {
namespace {

// splitmix64: a small generator whose sequence is fixed by its seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound).
  unsigned below(unsigned bound) {
    return static_cast<unsigned>(next() % bound);
  }
  unsigned range(unsigned lo, unsigned hi) { return lo + below(hi - lo + 1); }
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::uint64_t s_;
};

std::uint32_t bitsOf(float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// Read through memory, so not even a signalling NaN passes a register.
std::uint32_t bitsAt(const float* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

float fromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A 64-bit digest of a sequence of 32-bit words.
class Digest {
 public:
  void word(std::uint32_t w) {
    h_ ^= w;
    h_ *= 0x100000001B3ull;
    h_ ^= h_ >> 29;
  }
  // Every bit of values that are moved, not computed.
  void floats(const float* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) word(bitsAt(p + i));
  }
  // Results of arithmetic: every bit, except that a NaN counts only as NaN.
  // When several operands are NaN, which one's sign and payload the result
  // carries depends on the operand order the compiler picks for a
  // commutative operation (x86 returns the first source's NaN), and GCC and
  // Clang builds of the same source already differ there.
  void results(const float* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t w = bitsAt(p + i);
      word((w & 0x7FFFFFFFu) > 0x7F800000u ? 0x7FC00000u : w);
    }
  }
  // The record: coefficients, inputs and the count as stored, outputs as
  // results.
  void state(const CBWState& s) {
    static_assert(sizeof(CBWState) == 14 * 4, "13 floats and an int");
    floats(&s.a0, 5);
    for (const CBWState::Channel& ch : s.hist) {
      floats(&ch.x1, 2);
      results(&ch.y1, 2);
    }
    word(static_cast<std::uint32_t>(s.tailFrames));
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ull;
};

std::uint32_t makeFloatBits(std::uint32_t sign, std::uint32_t exponent,
                            std::uint32_t mantissa) {
  return (sign << 31) | (exponent << 23) | (mantissa & 0x7FFFFFu);
}

// What the samples of one buffer look like.
// kHeld holds one large value for long runs: through coefficients that
// cancel (see design()), the terms of the recurrence then cancel too, and the
// rounding of each partial sum shows in the result, so a changed order of
// summation changes output bits even in round-to-nearest.
enum class Amplitude { kAudio, kTiny, kHuge, kSpecials, kSilence, kHeld };

Amplitude pickAmplitude(Rng& rng) {
  const unsigned r = rng.below(100);
  if (r < 40) return Amplitude::kAudio;
  if (r < 56) return Amplitude::kTiny;
  if (r < 68) return Amplitude::kHuge;
  if (r < 84) return Amplitude::kSpecials;
  if (r < 90) return Amplitude::kSilence;
  return Amplitude::kHeld;
}

// One value out of the awkward corners of the format.
std::uint32_t specialBits(Rng& rng) {
  const std::uint32_t sign = static_cast<std::uint32_t>(rng.below(2));
  const std::uint32_t mant = static_cast<std::uint32_t>(rng.next());
  switch (rng.below(10)) {
    case 0:
      return makeFloatBits(sign, 0, 0);  // +-0
    case 1:
      return makeFloatBits(sign, 0, mant);  // denormal
    case 2:
      return makeFloatBits(sign, 0, mant & 0xFu);  // tiny denormal
    case 3:
      return makeFloatBits(sign, 255, 0);  // +-inf
    case 4:
      return makeFloatBits(sign, 255, mant | 0x400000u);  // quiet NaN
    case 5:
      return makeFloatBits(sign, 255, (mant & 0x3FFFFFu) | 1u);  // sNaN
    case 6:
      return makeFloatBits(sign, 254, mant);  // near FLT_MAX
    case 7:
      return makeFloatBits(sign, 1, mant);  // smallest normals
    case 8:
      return makeFloatBits(sign, rng.range(100, 150), mant & ~0xFFFu);
    default:
      return static_cast<std::uint32_t>(rng.next());  // any bits
  }
}

std::uint32_t sampleBits(Rng& rng, Amplitude a) {
  const std::uint32_t sign = static_cast<std::uint32_t>(rng.below(2));
  const std::uint32_t mant = static_cast<std::uint32_t>(rng.next());
  switch (a) {
    case Amplitude::kAudio:
      if (rng.chance(3)) return makeFloatBits(sign, 0, 0);
      return makeFloatBits(sign, rng.range(127 - 14, 127), mant);
    case Amplitude::kTiny:
      if (rng.chance(30)) return makeFloatBits(sign, 0, mant);
      return makeFloatBits(sign, rng.range(1, 26), mant);
    case Amplitude::kHuge:
      return makeFloatBits(sign, rng.range(228, 254), mant);
    case Amplitude::kSpecials:
      if (rng.chance(25)) return specialBits(rng);
      return makeFloatBits(sign, rng.range(100, 140), mant);
    case Amplitude::kSilence:
      return makeFloatBits(rng.chance(20) ? sign : 0, 0, 0);
    case Amplitude::kHeld:
      return makeFloatBits(sign, rng.range(130, 170), mant);
  }
  return 0;
}

void fill(Rng& rng, float* p, std::size_t n, Amplitude a) {
  std::uint32_t held = sampleBits(rng, a);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t bits = held;
    if (a != Amplitude::kHeld) {
      bits = sampleBits(rng, a);
    } else if (rng.chance(2)) {
      held = sampleBits(rng, a);
    }
    std::memcpy(p + i, &bits, sizeof bits);
  }
}

// Gains: the usual ones, the exact ones and the awkward ones.
float pickGain(Rng& rng) {
  static const float kGains[] = {
      1.0f,  -1.0f, 0.0f,  -0.0f,  0.5f,   2.0f,    0.7071068f, -0.3333333f,
      1.5f,  0.75f, 3.0f,  1e-30f, 1e30f,  1e-40f,  -1e-45f,    3.4028235e38f,
      1e-5f, 0.1f,  0.99f, 1.01f,  -2.75f, 65536.0f};
  const unsigned r = rng.below(100);
  if (r < 40) return kGains[rng.below(sizeof kGains / sizeof kGains[0])];
  if (r < 90) return fromBits(sampleBits(rng, Amplitude::kAudio));
  return fromBits(specialBits(rng));
}

// A region of floats followed by an inaccessible page: a buffer placed to
// end at the page faults on the first access past its last element.
class GuardedArena {
 public:
  static constexpr std::size_t kFloats = 16384;
  GuardedArena() {
    page_ = pages::pageSize();
    bytes_ = (kFloats * sizeof(float) + page_ - 1) / page_ * page_;
    base_ = static_cast<char*>(pages::allocate(bytes_ + page_));
    pages::protect(base_ + bytes_, page_, pages::Protection::None);
  }
  ~GuardedArena() { pages::release(base_, bytes_ + page_); }
  GuardedArena(const GuardedArena&) = delete;
  GuardedArena& operator=(const GuardedArena&) = delete;

  // n floats ending exactly at the guard page.
  float* atEnd(std::size_t n) {
    return reinterpret_cast<float*>(base_ + bytes_) - n;
  }
  // n floats starting `offset` floats into the arena (room is left after
  // them for the untouched margin that the digest also covers).
  float* at(std::size_t offset) {
    return reinterpret_cast<float*>(base_) + offset;
  }

 private:
  std::size_t page_ = 0;
  std::size_t bytes_ = 0;
  char* base_ = nullptr;
};

// Floats after a buffer that no call may touch; the digest covers them.
constexpr std::size_t kMargin = 8;

// A buffer of n floats, either at a random misaligned start with a margin
// after it, or ending at the guard page (no margin).
struct Placement {
  float* p;
  std::size_t covered;  // n plus the margin, if any
};

Placement place(Rng& rng, GuardedArena& arena, std::size_t n, bool atEnd) {
  if (atEnd) return {arena.atEnd(n), n};
  return {arena.at(rng.below(16)), n + kMargin};
}

class Rounding {
 public:
  explicit Rounding(int mode) { std::fesetround(mode); }
  ~Rounding() { std::fesetround(FE_TONEAREST); }
  Rounding(const Rounding&) = delete;
  Rounding& operator=(const Rounding&) = delete;
};

// ---- Filters --------------------------------------------------------------

// Coefficient sets whose short mantissas make many sums land exactly half
// way between two floats, so the rounding of every tie is exercised.
struct ShortCoefficients {
  float a0, a1, a2, b1, b2;
};
constexpr ShortCoefficients kShort[] = {
    {1.5f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.75f, 0.5f, 0.25f, -0.5f, 0.25f},
    {1.25f, -1.5f, 0.375f, 0.5f, 0.25f},
    {0.625f, 1.25f, 0.625f, -1.0f, 0.5f},
    {1.0f, -2.0f, 1.0f, -1.5f, 0.625f},
    {0.5f, 0.0f, -0.5f, 1.25f, 0.5f},
    {3.0f, 1.5f, -0.75f, 0.0f, 0.5f},
    {0.375f, 0.75f, 0.375f, -0.75f, 0.125f},
    {1.5f, -0.5f, 0.25f, 0.25f, -0.5f},
    {-1.0f, 0.5f, 0.0f, -0.5f, 0.0f},
};

void design(Rng& rng, CBWState& s) {
  static const int kRates[] = {8000, 22050, 44100, 48000, 96000, 192000};
  const unsigned kind = rng.below(100);
  if (kind < 60) {
    const int rate = kRates[rng.below(6)];
    DSP_Init(rate);
    const unsigned half = static_cast<unsigned>(rate / 2);
    const float f = static_cast<float>(rng.range(1, half - 1));
    const float bw = static_cast<float>(rng.range(1, half / 2));
    switch (rng.below(4)) {
      case 0:
        DSP_BW_InitLowpass(s, f);
        break;
      case 1:
        DSP_BW_InitHighpass(s, f);
        break;
      case 2:
        DSP_BW_InitBandpass(s, f, bw);
        break;
      default:
        DSP_BW_InitBandreject(s, f, bw);
        break;
    }
  } else if (kind < 70) {
    // Two feed-forward coefficients cancel exactly, the rest are tiny: on a
    // held input the big terms cancel and the tiny ones form the output.
    const float c = fromBits(sampleBits(rng, Amplitude::kAudio));
    const float minusC = fromBits(bitsOf(c) ^ 0x80000000u);
    auto tiny = [&rng] {
      // One draw per statement: argument order is up to the compiler.
      const std::uint32_t sign = static_cast<std::uint32_t>(rng.below(2));
      const std::uint32_t exponent = rng.range(127 - 45, 127 - 25);
      const std::uint32_t mant = static_cast<std::uint32_t>(rng.next());
      return fromBits(makeFloatBits(sign, exponent, mant));
    };
    s.a0 = s.a1 = s.a2 = tiny();
    float* ff[] = {&s.a0, &s.a1, &s.a2};
    const unsigned first = rng.below(3);
    *ff[first] = c;
    *ff[(first + 1 + rng.below(2)) % 3] = minusC;
    s.b1 = tiny();
    s.b2 = tiny();
  } else if (kind < 85) {
    const ShortCoefficients& c = kShort[rng.below(10)];
    s.a0 = c.a0;
    s.a1 = c.a1;
    s.a2 = c.a2;
    s.b1 = c.b1;
    s.b2 = c.b2;
  } else {  // arbitrary, possibly unstable or non-finite coefficients
    float* c[] = {&s.a0, &s.a1, &s.a2, &s.b1, &s.b2};
    for (float* p : c) {
      *p = fromBits(rng.chance(10) ? specialBits(rng)
                                   : sampleBits(rng, Amplitude::kAudio));
    }
  }
}

int pickMode(Rng& rng) {
  static const int kOdd[] = {4, 5, 6, 7, 8, 9, -1, -2, 0x7FFFFFFF};
  if (rng.chance(85)) return static_cast<int>(rng.below(4));
  return kOdd[rng.below(sizeof kOdd / sizeof kOdd[0])];
}

unsigned pickFrames(Rng& rng) {
  const unsigned r = rng.below(100);
  if (r < 25) return rng.range(1, 9);
  if (r < 50) return rng.range(10, 70);
  if (r < 65) return rng.range(250, 262);
  return rng.range(1, 700);
}

int pickTail(Rng& rng) {
  static const int kTails[] = {0, 1, 64, 250, 255, 256, 257, 300, 1 << 20};
  if (rng.chance(70)) return kTails[rng.below(9)];
  return static_cast<int>(rng.below(600));
}

std::uint64_t filterDigest(bool stereo, int rounding, std::uint64_t seed) {
  Rng rng(seed);
  Digest d;
  GuardedArena arena;
  const unsigned kCases = 700;
  for (unsigned c = 0; c < kCases; ++c) {
    CBWState s;
    design(rng, s);
    if (rng.chance(50)) {
      DSP_BW_Reset(s);
    } else {
      fill(rng, &s.hist[0].x1, 8, pickAmplitude(rng));
    }
    s.tailFrames = pickTail(rng);
    const unsigned calls = rng.range(4, 14);
    for (unsigned k = 0; k < calls; ++k) {
      if (rng.chance(5)) design(rng, s);  // re-tuned between blocks
      if (rng.chance(3)) DSP_BW_Reset(s);
      const int mode = pickMode(rng);
      const unsigned frames = pickFrames(rng);
      const std::size_t n = stereo ? 2u * frames : frames;
      const Placement b = place(rng, arena, n, rng.chance(30));
      fill(rng, b.p, b.covered, pickAmplitude(rng));
      // Mode 0 neither reads nor writes the buffer, which may then be null.
      float* buffer = (mode == 0 && rng.chance(50)) ? nullptr : b.p;
      bool ran;
      {
        Rounding r(rounding);
        ran = stereo ? DSP_BW_WorkStereo(s, buffer, frames, mode)
                     : DSP_BW_Work(s, buffer, frames, mode);
      }
      d.word(ran ? 1u : 0u);
      const bool wrote = (mode == 2 || mode == 3) && ran;
      if (wrote) d.results(b.p, n);
      d.floats(b.p + (wrote ? n : 0), b.covered - (wrote ? n : 0));
      d.state(s);
    }
  }
  return d.value();
}

// ---- Buffer operations and mixing -----------------------------------------

// Counts near every unrolling and vector boundary, then a few large ones.
std::size_t countAt(Rng& rng, unsigned index) {
  static const unsigned kEdges[] = {
      63,  64,   65,   127,  128,  129,  255,  256,  257,  511,  512,
      513, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097, 5000};
  constexpr unsigned kSmall = 48;
  constexpr unsigned kEdgeCount = sizeof kEdges / sizeof kEdges[0];
  if (index < kSmall) return index;
  if (index < kSmall + kEdgeCount) return kEdges[index - kSmall];
  return rng.below(5001);
}
constexpr unsigned kCountIndices = 48 + 22 + 24;

std::uint64_t bufferDigest(Function f, int rounding, std::uint64_t seed) {
  Rng rng(seed);
  Digest d;
  GuardedArena dstArena, srcArena;
  const bool framesCount = f == Function::kAddM2S ||
                           f == Function::kAddM2SGain ||
                           f == Function::kAddM2SPan || f == Function::kAddS2S;
  const bool monoSource = f == Function::kAddM2S ||
                          f == Function::kAddM2SGain ||
                          f == Function::kAddM2SPan;
  const bool inPlaceAllowed = f == Function::kCopy ||
                              f == Function::kCopyGain || f == Function::kAdd ||
                              f == Function::kAddGain || f == Function::kAddS2S;
  for (unsigned ci = 0; ci < kCountIndices; ++ci) {
    for (unsigned trial = 0; trial < 6; ++trial) {
      const std::size_t n = countAt(rng, ci);
      const std::size_t dstN = framesCount ? 2 * n : n;
      const std::size_t srcN = monoSource ? n : dstN;
      const unsigned where = trial % 4;  // 0 free, 1 dst at end, 2 src at end
      const bool inPlace = where == 3 && inPlaceAllowed;
      const Placement dst = place(rng, dstArena, dstN, where == 1);
      const Placement src =
          inPlace ? dst : place(rng, srcArena, srcN, where == 2);
      fill(rng, dst.p, dst.covered, pickAmplitude(rng));
      if (!inPlace) fill(rng, src.p, src.covered, pickAmplitude(rng));
      const float g = pickGain(rng);
      const float h = pickGain(rng);
      {
        Rounding r(rounding);
        switch (f) {
          case Function::kZero:
            DSP_Zero(dst.p, n);
            break;
          case Function::kCopy:
            DSP_Copy(dst.p, src.p, n);
            break;
          case Function::kCopyGain:
            DSP_Copy(dst.p, src.p, n, g);
            break;
          case Function::kAdd:
            DSP_Add(dst.p, src.p, n);
            break;
          case Function::kAddGain:
            DSP_Add(dst.p, src.p, n, g);
            break;
          case Function::kAmp:
            DSP_Amp(dst.p, n, g);
            break;
          case Function::kAddM2S:
            DSP_AddM2S(dst.p, src.p, n);
            break;
          case Function::kAddM2SGain:
            DSP_AddM2S(dst.p, src.p, n, g);
            break;
          case Function::kAddM2SPan:
            DSP_AddM2S(dst.p, src.p, n, g, h);
            break;
          case Function::kAddS2S:
            DSP_AddS2S(dst.p, src.p, n, g);
            break;
          case Function::kWork:
          case Function::kWorkStereo:
            break;
        }
      }
      const bool moved = f == Function::kZero || f == Function::kCopy;
      if (moved) {
        d.floats(dst.p, dstN);
      } else {
        d.results(dst.p, dstN);
      }
      d.floats(dst.p + dstN, dst.covered - dstN);
      if (!inPlace) d.floats(src.p, src.covered);
    }
  }
  return d.value();
}

}  // namespace

const char* functionName(Function f) {
  static const char* kNames[kFunctionCount] = {
      "Work",    "WorkStereo", "Zero",   "Copy",       "CopyGain",  "Add",
      "AddGain", "Amp",        "AddM2S", "AddM2SGain", "AddM2SPan", "AddS2S"};
  return kNames[static_cast<int>(f)];
}

int roundingMode(int index) {
  static const int kModes[kRoundingCount] = {FE_TONEAREST, FE_UPWARD,
                                             FE_DOWNWARD, FE_TOWARDZERO};
  return kModes[index];
}

const char* roundingName(int index) {
  static const char* kNames[kRoundingCount] = {"Nearest", "Upward", "Downward",
                                               "TowardZero"};
  return kNames[index];
}

std::uint64_t designDigest() {
  Rng rng(0xD35161ull);
  Digest d;
  static const int kRates[] = {1000,   8000,   11025,  16000, 22050,
                               32000,  44100,  48000,  88200, 96000,
                               176400, 192000, 384000, 768000};
  for (unsigned ri = 0; ri < 34; ++ri) {
    const int rate =
        ri < 14 ? kRates[ri] : static_cast<int>(rng.range(1000, 400000));
    DSP_Init(rate);
    const unsigned half = static_cast<unsigned>(rate / 2);
    for (unsigned k = 0; k < 200; ++k) {
      CBWState s;
      // Every field holds noise first: designs must touch only coefficients.
      std::uint32_t noise[14];
      for (std::uint32_t& w : noise) w = static_cast<std::uint32_t>(rng.next());
      std::memcpy(&s, noise, sizeof noise);
      unsigned f = rng.range(1, half - 1);
      if (k == 0) f = 1;
      if (k == 1) f = half - 1;
      const unsigned bw = rng.range(1, half / 2);
      switch (k % 5) {
        case 0:
          DSP_BW_InitLowpass(s, static_cast<float>(f));
          break;
        case 1:
          DSP_BW_InitHighpass(s, static_cast<float>(f));
          break;
        case 2:
          DSP_BW_InitBandpass(s, static_cast<float>(f), static_cast<float>(bw));
          break;
        case 3:
          DSP_BW_InitBandreject(s, static_cast<float>(f),
                                static_cast<float>(bw));
          break;
        default:
          DSP_BW_Reset(s);
          break;
      }
      d.state(s);
    }
  }
  return d.value();
}

std::uint64_t processingDigest(Function f, int roundingIndex) {
  const std::uint64_t seed = 0x5EED0000ull + 16u * static_cast<unsigned>(f) +
                             static_cast<unsigned>(roundingIndex);
  const int mode = roundingMode(roundingIndex);
  switch (f) {
    case Function::kWork:
      return filterDigest(false, mode, seed);
    case Function::kWorkStereo:
      return filterDigest(true, mode, seed);
    default:
      return bufferDigest(f, mode, seed);
  }
}

}  // namespace determinism
