/*
 * Times our kernel against a peer's under Google Benchmark. registerPair stores both kernels by
 * value, and the library later calls runPair, which warms them up, picks one repetition count for
 * both and turns each round into per-unit times and a ratio. The options are shared state, read at
 * registration for the round count and again at run time for the repetitions, so setOptions must
 * come before registerPair.
 */
#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {
namespace {

Options g_options;

// Sorts its own copy; needs at least one value. The default 41 rounds give v[20], an even count
// the mean of the middle two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double timeNs(const Kernel& k, long reps) {
  const auto t0 = std::chrono::steady_clock::now();
  k(reps);
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

void runPair(benchmark::State& state, double units, const Kernel& ours,
             const Peer& peer) {
  const Options& o = options();
  // Warm both up (caches, page faults), then size a round from one call.
  ours(1);
  peer.run(1);
  long reps = 1;
  if (!o.smoke) {
    // The slower side sets the count for both: 2,000 ns against 500 gives 40,000 / 2,000 = 20
    // calls. A call longer than the whole round still runs once.
    const double one = std::max(timeNs(ours, 1), timeNs(peer.run, 1));
    reps = std::max(1L, static_cast<long>(o.roundNs / std::max(one, 1.0)));
  }
  std::vector<double> oursNs, peerNs, ratios;
  long round = 0;
  for (auto _ : state) {
    double a, b;
    // Alternate who goes first, so a drift within a round favours no side.
    if (round++ % 2 == 0) {
      a = timeNs(ours, reps);
      b = timeNs(peer.run, reps);
    } else {
      b = timeNs(peer.run, reps);
      a = timeNs(ours, reps);
    }
    // Scaled before it enters either figure, so the peer's time and the ratio agree.
    b *= peer.factor;
    oursNs.push_back(a / reps / units);
    peerNs.push_back(b / reps / units);
    ratios.push_back(a / b);
    state.SetIterationTime(a / reps * 1e-9);
  }
  state.counters["ours_ns"] = median(oursNs);
  state.counters["peer_ns"] = median(peerNs);
  state.counters["ratio"] = median(ratios);
}

}  // namespace

// aligned_alloc wants a size that is a multiple of the alignment: 17 floats (68 bytes) take 128.
Floats::Floats(std::size_t n, float base)
    : p_(static_cast<float*>(
          std::aligned_alloc(64, (n * sizeof(float) + 63) / 64 * 64))),
      n_(n) {
  for (std::size_t i = 0; i < n; ++i) {
    p_.get()[i] = base + static_cast<float>(i % 977) * (1.0f / 1024.0f);
  }
}

void Floats::Free::operator()(float* p) const { std::free(p); }

const Options& options() { return g_options; }
void setOptions(const Options& o) { g_options = o; }

void registerPair(const std::string& function, long size, double units,
                  Kernel ours, Peer peer) {
  const std::string name =
      function + "/" + std::to_string(size) + "/" + peer.name;
  benchmark::RegisterBenchmark(name.c_str(),
                               [units, ours, peer](benchmark::State& s) {
                                 runPair(s, units, ours, peer);
                               })
      ->UseManualTime()
      ->Iterations(options().smoke ? 1 : options().rounds)
      ->Unit(benchmark::kMicrosecond);
}

void note(const std::string& text) {
  std::fprintf(stderr, "note: %s\n", text.c_str());
}

}  // namespace bench
