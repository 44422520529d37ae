#include "ab_cases.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "filter_priming.h"

namespace ab {
namespace {

constexpr float kGain = 0.5f;
constexpr float kRightGain = 0.25f;
// Amp scales one buffer over and over: -1 keeps its values as they are.
constexpr float kAmpGain = -1.0f;
constexpr int kSampleRate = 48000;

// Floats on a 64-byte boundary or `offset` floats past one, `lines` cache
// lines into their allocation, filled with a base value plus a ramp of
// small steps (no zeros, no denormals). The accumulating functions keep
// adding into them; the sums grow until an add no longer changes them, and
// never reach infinity.
class Block {
 public:
  Block(long n, long offset, float base, long lines = 0)
      : mem_(static_cast<float*>(::operator new (
            static_cast<std::size_t>(16 * lines + n + offset + 15) / 16 * 64,
            std::align_val_t{64}))),
        data_(mem_.get() + 16 * lines + offset) {
    for (long i = 0; i < n; ++i) {
      data_[i] = base + static_cast<float>(i % 977) * (1.0f / 1024.0f);
    }
  }
  float* data() const { return data_; }

 private:
  struct Free {
    void operator()(float* p) const {
      ::operator delete (p, std::align_val_t{64});
    }
  };
  std::unique_ptr<float, Free> mem_;
  float* data_;
};

// One case's buffers, used by both copies in turn, so that both find the
// same data in the same cache lines.
struct Buffers {
  std::shared_ptr<Block> dst, src;
};

// A kernel per parameter list: the loop calls the resolved function itself.
// The buffer addresses are taken once, before the loop, so that they stay
// in registers: read from the buffers' records after every call, each read
// could wait on the call's last stores where its address aliases theirs
// (in the low 12 bits), which timed that aliasing instead of the function.
Kernel loop(void (*f)(float*, unsigned long), const Buffers& b,
            unsigned long n) {
  return [f, b, n](long reps) {
    float* const d = b.dst->data();
    for (long r = 0; r < reps; ++r) f(d, n);
  };
}
Kernel loop(void (*f)(float*, unsigned long, float), const Buffers& b,
            unsigned long n, float g) {
  return [f, b, n, g](long reps) {
    float* const d = b.dst->data();
    for (long r = 0; r < reps; ++r) f(d, n, g);
  };
}
Kernel loop(void (*f)(float*, const float*, unsigned long), const Buffers& b,
            unsigned long n) {
  return [f, b, n](long reps) {
    float* const d = b.dst->data();
    const float* const s = b.src->data();
    for (long r = 0; r < reps; ++r) f(d, s, n);
  };
}
Kernel loop(void (*f)(float*, const float*, unsigned long, float),
            const Buffers& b, unsigned long n, float g) {
  return [f, b, n, g](long reps) {
    float* const d = b.dst->data();
    const float* const s = b.src->data();
    for (long r = 0; r < reps; ++r) f(d, s, n, g);
  };
}
Kernel loop(void (*f)(float*, const float*, unsigned long, float, float),
            const Buffers& b, unsigned long n, float g, float h) {
  return [f, b, n, g, h](long reps) {
    float* const d = b.dst->data();
    const float* const s = b.src->data();
    for (long r = 0; r < reps; ++r) f(d, s, n, g, h);
  };
}

// Two calls in turn on one block, the second reading what the first wrote,
// as a host clears or copies a block and then works on it: the second
// call's loads then wait on the first call's stores, and are quick only
// where each of them finds its data in one store. calls(d, s) makes both.
template <class Calls>
Kernel chain(const Buffers& b, Calls calls) {
  return [b, calls](long reps) {
    float* const d = b.dst->data();
    const float* const s = b.src->data();
    for (long r = 0; r < reps; ++r) calls(d, s);
  };
}

using MakeKernel = Kernel (*)(const LibraryFunctions&, const Buffers&,
                              unsigned long);

struct BufferFunction {
  const char* name;
  long dstPerUnit, srcPerUnit;  // floats per sample or frame
  MakeKernel make;
};

const BufferFunction kBufferFunctions[] = {
    {"Zero", 1, 0,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.zero, b, n);
     }},
    {"Copy", 1, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.copy, b, n);
     }},
    {"Copy.gain", 1, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.copyGain, b, n, kGain);
     }},
    {"Add", 1, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.add, b, n);
     }},
    {"Add.gain", 1, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.addGain, b, n, kGain);
     }},
    {"Amp", 1, 0,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.amp, b, n, kAmpGain);
     }},
    {"AddM2S", 2, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.addM2S, b, n);
     }},
    {"AddM2S.gain", 2, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.addM2SGain, b, n, kGain);
     }},
    {"AddM2S.pan", 2, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.addM2SPan, b, n, kGain, kRightGain);
     }},
    {"AddS2S", 2, 2,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return loop(l.addS2S, b, n, kGain);
     }},
    {"Copy+Amp", 1, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return chain(b,
                    [copy = l.copy, amp = l.amp, n](float* d, const float* s) {
                      copy(d, s, n);
                      amp(d, n, kAmpGain);
                    });
     }},
    {"Zero+Add", 1, 1,
     [](const LibraryFunctions& l, const Buffers& b, unsigned long n) {
       return chain(b,
                    [zero = l.zero, add = l.add, n](float* d, const float* s) {
                      zero(d, n);
                      add(d, s, n);
                    });
     }},
};

// A lowpass at 1 kHz, designed by the copy that will run it.
std::shared_ptr<CBWState> designed(const LibraryFunctions& l) {
  auto s = std::make_shared<CBWState>();
  l.init(kSampleRate);
  l.initLowpass(*s, 1000.0f);
  return s;
}

// Each copy filters its own record and block; the filters are bound by
// their recurrence, not by memory.
Kernel filterLoop(const LibraryFunctions& l, bool stereo, int mode,
                  long frames) {
  auto work = stereo ? l.workStereo : l.work;
  auto s = designed(l);
  auto buf = std::make_shared<Block>((stereo ? 2 : 1) * frames, 0, 0.25f);
  const unsigned long n = static_cast<unsigned long>(frames);
  return [work, s, buf, n, mode](long reps) {
    for (long r = 0; r < reps; ++r) {
      bench::primeFilter(*s, mode);
      work(*s, buf->data(), n, mode);
    }
  };
}

// The designs cycle through eight frequencies (and bandwidths), so that no
// branch of theirs is always taken the same way.
constexpr float kCutoffs[8] = {50.0f,   120.0f,  440.0f,   1000.0f,
                               2500.0f, 6000.0f, 12000.0f, 20000.0f};
constexpr float kBandwidths[8] = {20.0f,   60.0f,   200.0f,  500.0f,
                                  1000.0f, 2000.0f, 3000.0f, 3500.0f};

Kernel designLoop(void (*design)(CBWState&, float), const LibraryFunctions& l) {
  auto s = designed(l);
  return [design, s](long reps) {
    for (long r = 0; r < reps; ++r) design(*s, kCutoffs[r & 7]);
  };
}
Kernel designLoop(void (*design)(CBWState&, float, float),
                  const LibraryFunctions& l) {
  auto s = designed(l);
  return [design, s](long reps) {
    for (long r = 0; r < reps; ++r) {
      design(*s, kCutoffs[r & 7], kBandwidths[r & 7]);
    }
  };
}

}  // namespace

std::vector<Case> buildCases(const LibraryFunctions& older,
                             const LibraryFunctions& newer,
                             const CaseOptions& options) {
  const unsigned layout = options.layout;
  std::vector<Case> cases;
  // Cache lines to move the next buffer by: 0 for layout 0, else drawn
  // from the layout by a small linear congruential generator.
  std::uint64_t state = layout;
  const auto lines = [&]() -> long {
    if (layout == 0) return 0;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<long>(state >> 58);
  };
  for (bool stereo : {false, true}) {
    for (int mode : {DSP_BW_INPUT | DSP_BW_OUTPUT, DSP_BW_OUTPUT}) {
      const std::string name =
          std::string(stereo ? "BW_WorkStereo" : "BW_Work") + ".mode" +
          std::to_string(mode);
      constexpr long kFrames = 256;
      cases.push_back({name, kFrames, "aligned",
                       filterLoop(older, stereo, mode, kFrames),
                       filterLoop(newer, stereo, mode, kFrames)});
    }
  }
  std::vector<long> sizes = options.sizes;
  if (sizes.empty()) sizes = {64, 256, 2048};
  if (options.smoke) sizes.resize(1);
  for (const BufferFunction& f : kBufferFunctions) {
    for (long n : sizes) {
      for (long offset : {0L, 1L}) {
        // Drawn before the skip, so that an aligned case gets the same
        // layout with or without the others.
        const long dstLines = lines(), srcLines = lines();
        if (offset != 0 && options.alignedOnly) continue;
        const Buffers b{
            std::make_shared<Block>(f.dstPerUnit * n, offset, 0.5f, dstLines),
            std::make_shared<Block>(std::max(1L, f.srcPerUnit) * n, offset,
                                    0.25f, srcLines)};
        const unsigned long count = static_cast<unsigned long>(n);
        cases.push_back({f.name, n, offset == 0 ? "aligned" : "+4 B",
                         f.make(older, b, count), f.make(newer, b, count)});
      }
    }
  }
  cases.push_back({"Init", 0, "",
                   [f = older.init](long reps) {
                     for (long r = 0; r < reps; ++r) f(kSampleRate);
                   },
                   [f = newer.init](long reps) {
                     for (long r = 0; r < reps; ++r) f(kSampleRate);
                   }});
  auto resetLoop = [](const LibraryFunctions& l) -> Kernel {
    auto s = designed(l);
    return [f = l.reset, s](long reps) {
      for (long r = 0; r < reps; ++r) f(*s);
    };
  };
  cases.push_back({"BW_Reset", 0, "", resetLoop(older), resetLoop(newer)});
  cases.push_back({"BW_InitLowpass", 0, "",
                   designLoop(older.initLowpass, older),
                   designLoop(newer.initLowpass, newer)});
  cases.push_back({"BW_InitHighpass", 0, "",
                   designLoop(older.initHighpass, older),
                   designLoop(newer.initHighpass, newer)});
  cases.push_back({"BW_InitBandpass", 0, "",
                   designLoop(older.initBandpass, older),
                   designLoop(newer.initBandpass, newer)});
  cases.push_back({"BW_InitBandreject", 0, "",
                   designLoop(older.initBandreject, older),
                   designLoop(newer.initBandreject, newer)});
  return cases;
}

}  // namespace ab
