// The command line of blockdsp-filter.
#ifndef BLOCKDSP_FILTER_OPTIONS_H
#define BLOCKDSP_FILTER_OPTIONS_H

#include <string>
#include <vector>

#include "filter_kind.h"

// One processing step, applied in the order the options were given: a
// filter of the library or a gain.
struct Stage {
  bool gain = false;
  frontend::FilterKind filter = frontend::FilterKind::Lowpass;  // filters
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
  bool tail = false;         // append the filters' ring-out after the input
  std::string type;          // --type: the output's format by name, else ""
  int bits = 0;              // --bits: 16, 24 or 32-bit integers; 0: not given
  bool floatOutput = false;  // --float: 32-bit float samples
  bool dither = true;        // --no-dither clears it
  unsigned long long ditherSeed = 1;  // --dither-seed
};

// Parses argv; throws ToolError naming the offending argument. Frequencies
// are checked against the sample rate later, once the input is open.
Options parseOptions(int argc, const char* const* argv);

// The linear factor the library is given for a gain of `decibels`.
float linearGain(double decibels);

// The text printed by --help.
std::string usage();

#endif  // BLOCKDSP_FILTER_OPTIONS_H
