/*
 * Estimates the core clock in GHz by timing two chains of known cycle count, adds and multiplies,
 * in alternation, then compares the medians of the two estimates.
 */
#include "core_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "limits.h"

namespace core_clock {
namespace {

// Odd, so that median() returns the true middle sample, index 10 of 21.
constexpr int kRounds = 21;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double timeNs(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

}  // namespace

Reading read() {
  // About 20,000 cycles per chain and round.
  constexpr long kAdds = 200;       // blocks of 100 one-cycle adds
  constexpr long kMultiplies = 67;  // blocks of 100 three-cycle multiplies
  // Untimed first runs keep start-up costs out of the samples.
  limits::spinCycles(kAdds);
  limits::spinMultiplies(kMultiplies);
  std::vector<double> add, multiply;
  for (int r = 0; r < kRounds; ++r) {
    const double a = timeNs([] { limits::spinCycles(kAdds); });
    const double m = timeNs([] { limits::spinMultiplies(kMultiplies); });
    // Cycles per nanosecond are GHz: 20,000 cycles in 5,000 ns give 4.0.
    add.push_back(100.0 * kAdds / a);
    multiply.push_back(300.0 * kMultiplies / m);
  }
  Reading out{median(add), median(multiply), 0.0};
  // Relative to the multiply estimate: 4.0 against 3.9 gives about 0.026.
  out.disagreement = std::fabs(out.addGhz / out.multiplyGhz - 1.0);
  return out;
}

}  // namespace core_clock
