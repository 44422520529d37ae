// The command line of blockdsp-filter.
#ifndef BLOCKDSP_FILTER_OPTIONS_H
#define BLOCKDSP_FILTER_OPTIONS_H

#include <string>
#include <vector>

// One processing step, applied in the order the options were given.
struct Stage {
  enum class Kind { Lowpass, Highpass, Bandpass, Bandreject, Gain };
  Kind kind;
  std::string option;   // as written, for messages: "--lowpass"
  double first = 0.0;   // cutoff or centre in hertz, or the gain in dB
  double second = 0.0;  // bandwidth in hertz (band filters only)
};

struct Options {
  bool help = false;
  bool version = false;
  std::string input;
  std::string output;
  std::vector<Stage> stages;
  bool tail = false;  // append the filters' ring-out after the input
};

// Parses argv; throws ToolError naming the offending argument. Frequencies
// are checked against the sample rate later, once the input is open.
Options parseOptions(int argc, const char* const* argv);

// Throws ToolError unless every frequency and bandwidth lies strictly
// between 0 and half the sample rate, as the library's designs require.
void checkFrequencies(const std::vector<Stage>& stages, int sampleRate);

// The text printed by --help.
std::string usage();

#endif  // BLOCKDSP_FILTER_OPTIONS_H
