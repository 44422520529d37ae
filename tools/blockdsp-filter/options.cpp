/*
 * Turns the command line into an Options value and holds the help text. Parsing goes over the
 * arguments twice: once for help and version alone, then for options and file names together.
 * Filter and gain options come from a table that also tells how many numbers follow each. Whatever
 * cannot be understood leaves as a ToolError naming the argument.
 */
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
  // The parser reads one number, and a second only when this is 2; any other count needs a change
  // there too.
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
  // strtod stops at the first character it cannot use, so "12x" leaves `end` at the x and is
  // refused. Empty text would leave `end` at the terminator and pass as 0, hence the separate
  // test. "inf" does pass, so callers must check the range themselves.
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (text.empty() || *end != '\0' || std::isnan(value)) {
    throw ToolError(option + ": '" + text + "' is not a number");
  }
  return value;
}

}  // namespace

// Amplitude decibels: 20 dB gives 10, -20 dB gives 0.1 and 0 dB gives 1. The largest float, about
// 3.4e38, corresponds to roughly 770.6 dB.
float linearGain(double decibels) {
  return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  std::vector<std::string> files;
  // Help and version are looked for first, so they work even beside arguments the second pass
  // would refuse, and without any file names. The earlier of the two on the line wins.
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
    // A lone "-" has size 1 and falls through to the file names, where it means a standard stream.
    // A file whose name begins with a dash has to be given as "./-name".
    if (arg.size() > 1 && arg[0] == '-') {
      const StageOption* option = nullptr;
      for (const StageOption& candidate : kStageOptions) {
        if (arg == candidate.name) option = &candidate;
      }
      if (option == nullptr) throw ToolError("unknown option '" + arg + "'");
      // The last value would sit at i + values, which must stay below argc. With "IN OUT
      // --bandpass 1000" the option is at index 3 and argc is 5: 3 + 2 reaches 5, so the missing
      // bandwidth is reported.
      if (i + option->values >= argc) {
        throw ToolError(arg + " needs " +
                        (option->values == 1 ? std::string("a value")
                                             : std::string("two values")));
      }
      Stage stage{option->kind, arg};
      // The next argument is taken as the value whatever it starts with, so "--gain -6" reads -6
      // and not an unknown option.
      stage.first = parseNumber(arg, argv[++i]);
      if (option->values == 2) stage.second = parseNumber(arg, argv[++i]);
      // The library is given the linear factor as a float: it must be a
      // finite one, or every sample would become infinite.
      if (stage.kind == Stage::Kind::Gain &&
          !std::isfinite(linearGain(stage.first))) {
        throw ToolError(arg + ": the gain must be finite, and at most " +
                        "770 dB (its linear factor must fit a float)");
      }
      // Stages keep the order of the command line, and a repeated option adds another stage
      // instead of replacing the first.
      options.stages.push_back(stage);
      continue;
    }
    files.push_back(arg);
  }
  // Counting only after the loop lets options stand before, between or after the two names.
  // files[2] is the first surplus name, and exists whenever the count is above two.
  if (files.size() != 2) {
    throw ToolError(files.size() < 2
                        ? "expected an input and an output file (see --help)"
                        : "unexpected argument '" + files[2] + "'");
  }
  options.input = files[0];
  options.output = files[1];
  return options;
}

// The text is a raw string, printed with its line breaks and quotes as they stand. Nothing ties it
// to kStageOptions or parseOptions, so a new option has to be added here by hand.
std::string usage() {
  return R"(Usage: blockdsp-filter IN OUT [OPTION]...
Filters the sound file IN into OUT with second-order Butterworth filters,
applied in the order given. IN may be mono or stereo, and "-" for standard
input (a format libsndfile reads as a stream, such as WAV, AU or AIFF).

  --lowpass HZ            lowpass with its -3 dB point at HZ
  --highpass HZ           highpass with its -3 dB point at HZ
  --bandpass CENTRE BW    bandpass around CENTRE hertz, BW hertz wide
  --bandreject CENTRE BW  band-reject (notch) at CENTRE hertz, BW hertz wide
  --gain DB               scale by DB decibels (negative to attenuate)
  --tail                  after the input, append the ring-out of the whole
                          chain (silence run through it) until it falls
                          below what OUT's format resolves: half a step of
                          an integer format, -150 dBFS for float and
                          compressed ones; at most 60 seconds
  --type NAME             write OUT in the format NAME (wav, flac, au, ...)
                          whatever its name
  --help                  print this help and exit
  --version               print the version and exit

Formats: OUT's extension, or --type, names a format libsndfile writes (an
unknown or missing one is refused, with the list): .wav, .aiff, .flac,
.ogg (Vorbis), .opus (Ogg Opus), .mp3, .au, .caf, ...; IN's sample encoding
is kept where the format has it. OUT "-" is standard output, which takes
only formats libsndfile can stream: au, raw and ogg/opus, so give --type.

Frequencies must lie strictly between 0 and half IN's sample rate, and the
design must survive the library's float coefficients: one whose poles leave
the unit circle, or whose gain misses the ideal by more than 0.5 dB (at the
cutoff, the centre, or the band-reject's edges), is refused with the lowest
frequency that works at that rate.

Bad input: NaN and infinite samples are filtered as 0 and counted in one
warning; a file cut short is written as far as it can be read, with a
warning. Integer output formats clip samples beyond full scale, and the
clipped samples are counted in a warning.

OUT: a regular file is written beside it and moved into place only when
everything succeeded, keeping its permissions (and its owner and group, as
root); a read-only OUT is refused. A symbolic link keeps pointing at the
new content; a file with several hard links is rewritten in place, so every
name shows the new content. A FIFO, device or /dev/stdout is written as it
is, never replaced. SIGINT, SIGTERM and SIGHUP remove the unfinished file
and exit with status 128 + the signal's number.
)";
}
