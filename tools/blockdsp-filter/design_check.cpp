/*
 * Turns the verdict on each filter stage into a thrown message or a warning. checkDesigns walks
 * the stages in order, skips gains and asks frontend::judge about the rest. The first unusable
 * stage ends the walk with a ToolError, so warnings gathered before it are lost. The depth of a
 * usable notch is measured from the coefficients the library stores, which depend on the sample
 * rate set in the library beforehand.
 */
#include "design_check.h"

#include <blockdsp.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "design.h"
#include "tool_error.h"

namespace {

using frontend::Verdict;

// Six significant digits: 22050 gives "22050 Hz", but 1234567 gives "1.23457e+06 Hz".
std::string hertz(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g Hz", value);
  return text;
}

std::string decibels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", value);
  return text;
}

// Both ends are excluded, and a NaN fails the comparisons and so counts as outside.
bool inside(double f, double fs) { return f > 0.0 && f < fs / 2.0; }

// The depth of the notch the library stores for `stage` at `sampleRate`.
double depthOf(const Stage& stage, int sampleRate) {
  // designStored takes no sample rate, so the library must be given it first; it stays set after
  // the return.
  DSP_Init(sampleRate);
  CBWState state;
  frontend::designStored(state, stage.filter, static_cast<float>(stage.first),
                         static_cast<float>(stage.second));
  return frontend::notchDepthDb(frontend::storedCoefficients(state),
                                stage.first, sampleRate);
}

// The limits quoted here are fixed text and have to agree with those judge applies. Usable and
// OutOfRange don't get this far, as checkDesigns deals with both before it calls.
std::string reasonFor(Verdict verdict, const Stage& stage, int sampleRate) {
  switch (verdict) {
    case Verdict::Unstable:
      return "the library's float coefficients make it unstable";
    case Verdict::Inaccurate:
      return "with the library's float coefficients its gain is more than "
             "0.5 dB off the intended response";
    case Verdict::ShallowNotch:
      return "with the library's float coefficients the notch is only " +
             decibels(depthOf(stage, sampleRate)) +
             " deep at its centre (at least 20 dB is needed)";
    default:
      return "";
  }
}

}  // namespace

std::vector<std::string> checkDesigns(const std::vector<Stage>& stages,
                                      int sampleRate) {
  std::vector<std::string> warnings;
  for (const Stage& stage : stages) {
    if (stage.gain) continue;
    const bool band = frontend::isBand(stage.filter);
    const Verdict verdict =
        frontend::judge(stage.filter, stage.first, stage.second, sampleRate);
    const std::string what = band ? "centre" : "cutoff";
    const std::string design =
        stage.option + ": " + what + " " + hertz(stage.first) +
        (band ? " with bandwidth " + hertz(stage.second) : std::string());
    if (verdict == Verdict::Usable) {
      if (stage.filter == frontend::FilterKind::Bandreject) {
        const double depth = depthOf(stage, sampleRate);
        if (depth < frontend::kNotchWarningDb) {
          warnings.push_back(design + " at " + std::to_string(sampleRate) +
                             " Hz is a notch only " + decibels(depth) +
                             " deep at its centre (set by how the library's "
                             "float coefficients round: a slightly "
                             "different centre or bandwidth can be much "
                             "deeper)");
        }
      }
      // Usable stages end here, with or without a warning; every path below throws.
      continue;
    }
    const std::string rate = std::to_string(sampleRate) + " Hz";
    const std::string nyquist = hertz(sampleRate / 2.0);
    if (verdict == Verdict::OutOfRange) {
      // The centre is named first; when it is in range, the bandwidth is not.
      const bool centreInside = inside(static_cast<float>(stage.first),
                                       static_cast<double>(sampleRate));
      const std::string subject = band && centreInside
                                      ? "bandwidth " + hertz(stage.second)
                                      : what + " " + hertz(stage.first);
      throw ToolError(stage.option + ": " + subject + " is not between 0 and " +
                      nyquist + " (half the sample rate)");
    }
    std::string message = design + " is unusable at " + rate + ": " +
                          reasonFor(verdict, stage, sampleRate);
    // The limit named is the one on the design's side of a quarter of the rate: at 48000 Hz the
    // split is 12000 Hz, so a cutoff of 15000 is answered with the highest usable one and 20 with
    // the lowest.
    const bool high = stage.first > sampleRate / 4.0;
    const double limit = high ? frontend::highestUsableFrequency(
                                    stage.filter, stage.second, sampleRate)
                              : frontend::lowestUsableFrequency(
                                    stage.filter, stage.second, sampleRate);
    // A negative limit means that no frequency works with this bandwidth.
    if (limit < 0.0) {
      message += "; the bandwidth " + hertz(stage.second) +
                 " is too narrow at this rate";
    } else {
      message += std::string("; the ") + (high ? "highest " : "lowest ") +
                 what + " that works at this rate" +
                 (band ? " with this bandwidth" : "") + " is " + hertz(limit);
    }
    throw ToolError(message);
  }
  return warnings;
}
