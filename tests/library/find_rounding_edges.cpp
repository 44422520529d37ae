// Prints design_rounding_edges.inc: the designs whose coefficients, as the
// design formulas compute them in double, lie closest to a boundary of
// rounding to float. A rewrite of a formula that is equal in exact
// arithmetic moves its double result by an ulp or a few, which changes the
// stored float only for a double that close to a boundary: about one
// design in 10^8 or 10^9 of an ordinary sweep, but most of these.
//
// It sweeps every float frequency from 0.01 Hz to half the rate at each
// rate below (for the bandpass and band-reject, the bandwidth with a fixed
// centre and the centre with a fixed bandwidth) and keeps, for every
// coefficient rounded from a double, the designs nearest a boundary on
// either side. It takes about a minute on a few cores:
//   find_rounding_edges [THREADS] > tests/library/design_rounding_edges.inc
// The table holds inputs only: the test compares the library with the
// model on them, so a platform whose tan or cos rounds otherwise still
// passes (with cases that are merely ordinary there).
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "sample_values.h"

namespace {

const double kPi = 3.141592653589793;

enum Type { kLowpass, kHighpass, kBandpass, kBandreject };
const char* const kTypeNames[] = {"Lowpass", "Highpass", "Bandpass",
                                  "Bandreject"};

// The coefficients each design rounds from a double of its own (those
// copied from another field, and a1 = +-2 A with A's digits, are left out).
constexpr int kCoefficients = 3;

// The specified formulas, in double, up to the rounding to float.
void exact(Type type, double fs, float f, float bw, double out[3]) {
  const double sqrt2 = std::sqrt(2.0);
  switch (type) {
    case kLowpass: {
      const double c = 1.0 / std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + sqrt2 * c + c * c);
      out[0] = a;
      out[1] = 2.0 * (1.0 - c * c) * a;
      out[2] = (1.0 - sqrt2 * c + c * c) * a;
      return;
    }
    case kHighpass: {
      const double c = std::tan(kPi * f / fs);
      const double a = 1.0 / (1.0 + sqrt2 * c + c * c);
      out[0] = a;
      out[1] = 2.0 * (c * c - 1.0) * a;
      out[2] = (1.0 - sqrt2 * c + c * c) * a;
      return;
    }
    case kBandpass: {
      const double c = 1.0 / std::tan(kPi * bw / fs);
      const double d = 2.0 * std::cos(2.0 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      out[0] = a;
      out[1] = -a * d * c;
      out[2] = (c - 1.0) * a;
      return;
    }
    case kBandreject: {
      const double c = std::tan(kPi * bw / fs);
      const double d = 2.0 * std::cos(2.0 * kPi * f / fs);
      const double a = 1.0 / (1.0 + c);
      out[0] = a;
      out[1] = -a * d;
      out[2] = (1.0 - c) * a;
      return;
    }
  }
}

// How far v lies from the nearest boundary between two floats, in ulps of
// v: positive when |v| lies above the boundary (away from zero), negative
// below it, 0 on it (a tie). kFar where v rounds to a subnormal float, to
// zero or to infinity, or is not finite: only normal floats are looked at.
constexpr std::int64_t kFar = std::int64_t{1} << 40;

std::int64_t edgeDistance(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  if (exponent < -126 || exponent > 127) return kFar;
  // A float keeps the top 23 of the 52 stored fraction bits; the boundary
  // lies halfway through the 29 bits below them.
  const std::int64_t below = static_cast<std::int64_t>(bits & 0x1fffffff);
  return below - (std::int64_t{1} << 28);
}

struct Design {
  Type type;
  int rate;
  float f, bw;
  std::int64_t distance;
};

// Every design within kEdge ulps of a boundary on one side of it, and if
// there are fewer than kKeep of those, the nearest others up to kKeep.
constexpr std::int64_t kEdge = 1;
constexpr std::size_t kKeep = 4;

std::int64_t magnitude(std::int64_t d) { return d < 0 ? -d : d; }

struct Nearest {
  std::vector<Design> edges;   // within kEdge
  std::vector<Design> others;  // a heap of the nearest others
  void offer(const Design& d) {
    if (magnitude(d.distance) <= kEdge) {
      edges.push_back(d);
      return;
    }
    const auto closer = [](const Design& a, const Design& b) {
      return magnitude(a.distance) < magnitude(b.distance);
    };
    if (others.size() < kKeep) {
      others.push_back(d);
      std::push_heap(others.begin(), others.end(), closer);
    } else if (closer(d, others.front())) {
      std::pop_heap(others.begin(), others.end(), closer);
      others.back() = d;
      std::push_heap(others.begin(), others.end(), closer);
    }
  }
  std::vector<Design> kept() const {
    std::vector<Design> all = edges;
    std::vector<Design> rest = others;
    std::sort(rest.begin(), rest.end(), [](const Design& a, const Design& b) {
      return magnitude(a.distance) < magnitude(b.distance);
    });
    for (const Design& d : rest) {
      if (all.size() >= kKeep) break;
      all.push_back(d);
    }
    return all;
  }
};

// One sweep: every positive float below fs / 2 as the swept input.
struct Sweep {
  Type type;
  int rate;
  bool sweepsBandwidth;  // else the frequency (or centre)
  float fixed;           // the other input, where there is one
};

using samples::fromBits;
using samples::toBits;

void run(const Sweep& s, unsigned threads, std::vector<Design>& out) {
  const std::uint32_t lo = 1;  // the smallest subnormal
  const std::uint32_t hi = toBits(static_cast<float>(s.rate) / 2.0f);
  std::vector<Nearest> found(threads * kCoefficients * 2);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const double fs = s.rate;
      for (std::uint32_t b = lo + t; b < hi; b += threads) {
        const float x = fromBits(b);
        const float f = s.sweepsBandwidth ? s.fixed : x;
        const float bw = s.sweepsBandwidth ? x : s.fixed;
        double v[kCoefficients];
        exact(s.type, fs, f, bw, v);
        for (int k = 0; k < kCoefficients; ++k) {
          const std::int64_t d = edgeDistance(v[k]);
          if (magnitude(d) > (std::int64_t{1} << 16)) continue;
          found[(t * kCoefficients + k) * 2 + (d > 0)].offer(
              Design{s.type, s.rate, f, bw, d});
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (int k = 0; k < kCoefficients; ++k) {
    for (int side = 0; side < 2; ++side) {
      Nearest merged;
      for (unsigned t = 0; t < threads; ++t) {
        const Nearest& n = found[(t * kCoefficients + k) * 2 + side];
        for (const Design& d : n.edges) merged.offer(d);
        for (const Design& d : n.others) merged.offer(d);
      }
      const std::vector<Design> kept = merged.kept();
      out.insert(out.end(), kept.begin(), kept.end());
    }
  }
}

}  // namespace

// The one argument, if given, is the number of threads.
int main(int argc, char** argv) {
  const unsigned threads =
      argc > 1 ? static_cast<unsigned>(std::max(1, std::atoi(argv[1])))
               : std::max(1u, std::thread::hardware_concurrency());
  std::vector<Sweep> sweeps;
  // Rates whose ratios are no powers of two: at 2 fs the frequency 2 f gives
  // the same design as f at fs, so such a rate would find nothing new.
  for (int rate : {8000, 16537, 22000, 32768, 37800, 44056, 44100, 44101, 47250,
                   48000, 50000, 96001}) {
    sweeps.push_back({kLowpass, rate, false, 0.0f});
    sweeps.push_back({kHighpass, rate, false, 0.0f});
    for (Type t : {kBandpass, kBandreject}) {
      sweeps.push_back({t, rate, true, 1000.0f});
      sweeps.push_back({t, rate, false, 100.0f});
    }
  }
  // The lowpass and highpass formulas have more steps to rewrite: 36 more
  // rates for them, odd ones (each its own odd factor).
  for (int rate = 40001; rate < 40001 + 2 * 36; rate += 2) {
    sweeps.push_back({kLowpass, rate, false, 0.0f});
    sweeps.push_back({kHighpass, rate, false, 0.0f});
  }
  // And the bandpass and band-reject bandwidths (A and b2 depend on them
  // alone) at the same odd rates, their centres at every third.
  for (int k = 0; k < 36; ++k) {
    const int rate = 40001 + 2 * k;
    for (Type t : {kBandpass, kBandreject}) {
      sweeps.push_back({t, rate, true, 1000.0f});
      if (k % 3 == 0) sweeps.push_back({t, rate, false, 100.0f});
    }
  }
  std::vector<Design> all;
  for (const Sweep& s : sweeps) {
    std::fprintf(stderr, "%s at %d Hz, %s\n", kTypeNames[s.type], s.rate,
                 s.sweepsBandwidth ? "bandwidth" : "frequency");
    run(s, threads, all);
  }
  std::printf(
      "// Designs whose coefficients lie within a few ulps of a boundary of\n"
      "// rounding to float: find_rounding_edges > "
      "design_rounding_edges.inc\n"
      "// {type, rate, frequency or centre, bandwidth}  // distance in ulps\n");
  for (const Design& d : all) {
    std::printf("{Type::%s, %d, %af, %af},  // %+" PRId64 "\n",
                kTypeNames[d.type], d.rate, static_cast<double>(d.f),
                static_cast<double>(d.bw), d.distance);
  }
  return 0;
}
