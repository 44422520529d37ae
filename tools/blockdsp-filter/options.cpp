#include "options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool_error.h"

namespace {

struct StageOption {
  const char* name;
  Stage::Kind kind;
  int values;  // numbers following the option
};

constexpr StageOption kStageOptions[] = {
    {"--lowpass", Stage::Kind::Lowpass, 1},
    {"--highpass", Stage::Kind::Highpass, 1},
    {"--bandpass", Stage::Kind::Bandpass, 2},
    {"--bandreject", Stage::Kind::Bandreject, 2},
    {"--gain", Stage::Kind::Gain, 1},
};

// Reads a whole argument as a number; NaN is not a number here either.
double parseNumber(const std::string& option, const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (text.empty() || *end != '\0' || std::isnan(value)) {
    throw ToolError(option + ": '" + text + "' is not a number");
  }
  return value;
}

}  // namespace

float linearGain(double decibels) {
  return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
    if (arg == "--version") {
      options.version = true;
      return options;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tail") {
      options.tail = true;
      continue;
    }
    if (arg == "--type") {
      if (i + 1 >= argc) throw ToolError("--type needs a format name");
      options.type = argv[++i];
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      const StageOption* option = nullptr;
      for (const StageOption& candidate : kStageOptions) {
        if (arg == candidate.name) option = &candidate;
      }
      if (option == nullptr) throw ToolError("unknown option '" + arg + "'");
      if (i + option->values >= argc) {
        throw ToolError(arg + " needs " +
                        (option->values == 1 ? std::string("a value")
                                             : std::string("two values")));
      }
      Stage stage{option->kind, arg};
      stage.first = parseNumber(arg, argv[++i]);
      if (option->values == 2) stage.second = parseNumber(arg, argv[++i]);
      // The library is given the linear factor as a float: it must be a
      // finite one, or every sample would become infinite.
      if (stage.kind == Stage::Kind::Gain &&
          !std::isfinite(linearGain(stage.first))) {
        throw ToolError(arg + ": the gain must be finite, and at most " +
                        "770 dB (its linear factor must fit a float)");
      }
      options.stages.push_back(stage);
      continue;
    }
    files.push_back(arg);
  }
  if (files.size() != 2) {
    throw ToolError(files.size() < 2
                        ? "expected an input and an output file (see --help)"
                        : "unexpected argument '" + files[2] + "'");
  }
  options.input = files[0];
  options.output = files[1];
  return options;
}

std::string usage() {
  return R"(Usage: blockdsp-filter IN OUT [OPTION]...
Filters the sound file IN into OUT with second-order Butterworth filters,
applied in the order given. IN may be mono or stereo; OUT has IN's format
unless its extension names another (out.flac, out.wav, out.aiff, ...).

  --lowpass HZ            lowpass with its -3 dB point at HZ
  --highpass HZ           highpass with its -3 dB point at HZ
  --bandpass CENTRE BW    bandpass around CENTRE hertz, BW hertz wide
  --bandreject CENTRE BW  band-reject (notch) at CENTRE hertz, BW hertz wide
  --gain DB               scale by DB decibels (negative to attenuate)
  --tail                  append the filters' ring-out after the input ends
  --help                  print this help and exit
  --version               print the version and exit

Frequencies must lie strictly between 0 and half IN's sample rate. Integer
output formats clip samples beyond full scale. OUT is written to a temporary
file beside it and replaces it only when everything succeeded.
)";
}
