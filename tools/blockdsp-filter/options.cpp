/*
 * Turns the command line into an Options value and throws ToolError for what it cannot accept.
 * parseOptions() first scans for help and version, then draws arguments from an Arguments queue;
 * options found in the stage table go to readStage(), which appends them in command-line order.
 * File names are collected on the way and counted at the end, so they may stand before, between or
 * after the options. linearGain() serves both the range check here and FilterChain, so both see
 * the same factor.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool_error.h"

namespace {

struct StageOption {
  const char* name;
  bool gain;
  frontend::FilterKind filter;
  int values;  // numbers following the option
};

// Adding a row is enough for parseOptions() to recognise a new stage option, as long as it takes
// one or two values. The filter kind in the --gain row is only a filler: FilterChain does not read
// it for gain stages.
constexpr StageOption kStageOptions[] = {
    {"--lowpass", false, frontend::FilterKind::Lowpass, 1},
    {"--highpass", false, frontend::FilterKind::Highpass, 1},
    {"--bandpass", false, frontend::FilterKind::Bandpass, 2},
    {"--bandreject", false, frontend::FilterKind::Bandreject, 2},
    {"--gain", true, frontend::FilterKind::Lowpass, 1},
};

// Reads a whole argument as a number; NaN is not a number here either.
double parseNumber(const std::string& option, const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // strtod() stops at the first character it cannot use, so `end` must have reached the
  // terminator: "1e3" gives 1000, while "10k" is refused. Empty text needs its own test, since
  // there `end` is already at the terminator. Infinities pass; readStage() refuses a gain whose
  // factor is infinite.
  if (text.empty() || *end != '\0' || std::isnan(value)) {
    throw ToolError(option + ": '" + text + "' is not a number");
  }
  return value;
}

unsigned long long parseSeed(const std::string& text) {
  char* end = nullptr;
  // strtoull() reports overflow through errno but does not clear it on success.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull() accepts a minus sign and wraps the value, so "-1" would become
  // 18446744073709551615; hence the test of the first character. A number one above that maximum
  // sets ERANGE.
  if (text.empty() || *end != '\0' || text[0] == '-' || text[0] == '+' ||
      errno == ERANGE) {
    throw ToolError("--dither-seed: '" + text +
                    "' is not a whole number from 0 to 18446744073709551615");
  }
  return value;
}

// The arguments as a queue, with GNU's "--name=value": the value after '='
// is taken as the option's first value.
class Arguments {
 public:
  Arguments(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  bool done() const { return next_ >= argc_ && !attached_; }

  // The next argument; for "--name=value", "--name", keeping the value.
  std::string take() {
    // Call only while done() is false, as the index is not checked here.
    const std::string arg = argv_[next_++];
    const std::string::size_type equals = arg.find('=');
    // Only arguments that start with "--" are split, so a file called a=b.wav keeps its name.
    // "--lowpass=1000" returns "--lowpass" and holds "1000" for value().
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 &&
        equals != std::string::npos) {
      attached_ = true;
      value_ = arg.substr(equals + 1);
      return arg.substr(0, equals);
    }
    return arg;
  }

  // The option's value: the attached one, else the next argument.
  std::string value(const std::string& option, const std::string& what) {
    if (attached_) {
      // The attached value is handed out once. In "--bandpass=1000 100" the first call returns
      // "1000" and the second goes on to the next argument, "100".
      attached_ = false;
      return value_;
    }
    if (next_ >= argc_) throw ToolError(option + " needs " + what);
    // The next argument is taken whatever it looks like, so a negative number works: "--gain -6"
    // yields "-6" and not an unknown option.
    return argv_[next_++];
  }

  // For options without a value: "--tail=yes" is refused.
  void noValue(const std::string& option) {
    if (attached_) throw ToolError(option + " takes no value");
  }

  // The arguments after "--", all of them files.
  void rest(std::vector<std::string>& files) {
    while (next_ < argc_) files.push_back(argv_[next_++]);
  }

 private:
  int argc_;
  const char* const* argv_;
  // Starts at 1 to skip the program's name.
  int next_ = 1;
  bool attached_ = false;
  std::string value_;
};

void readStage(const StageOption& option, const std::string& name,
               Arguments& args, Options& options) {
  const std::string what =
      option.values == 1 ? "a value" : "two values (CENTRE BW)";
  Stage stage;
  stage.gain = option.gain;
  stage.filter = option.filter;
  stage.option = name;
  std::string first = args.value(name, what);
  std::string second;
  if (option.values == 2) {
    // "--bandpass=1000,100" as well as "--bandpass=1000 100".
    const std::string::size_type comma = first.find(',');
    // "1000,100" splits into "1000" and "100". If either side of the comma is empty, as in
    // "1000,", parseNumber() refuses it.
    if (comma != std::string::npos) {
      second = first.substr(comma + 1);
      first.erase(comma);
    } else {
      second = args.value(name, what);
    }
  }
  stage.first = parseNumber(name, first);
  if (option.values == 2) stage.second = parseNumber(name, second);
  // The library is given the linear factor as a float: it must be a
  // finite one, or every sample would become infinite.
  if (stage.gain && !std::isfinite(linearGain(stage.first))) {
    throw ToolError(name + ": the gain must be finite, and at most " +
                    "770 dB (its linear factor must fit a float)");
  }
  options.stages.push_back(stage);
}

}  // namespace

float linearGain(double decibels) {
  // Decibels of amplitude, hence the 20: 20 dB gives 10, 0 dB gives 1 and -20 dB gives 0.1.
  return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  // --help and --version win wherever they stand before "--".
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Anything after "--" is a file name, even one spelled "--help".
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      // Returns at once, so --help works even when the rest of the line is incomplete or wrong;
      // the file names stay unset, and main() must test this flag before using them.
      return options;
    }
    if (arg == "--version") {
      options.version = true;
      return options;
    }
  }
  std::vector<std::string> files;
  Arguments args(argc, argv);
  while (!args.done()) {
    const std::string arg = args.take();
    if (arg == "--") {
      args.rest(files);
      break;
    }
    // An argument too short to be an option, including "-" and an empty one, counts as a file.
    // Negative numbers do not reach this test when they follow an option that takes a value,
    // because value() has consumed them.
    if (arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);  // "-" is standard input or output
      continue;
    }
    if (arg == "--tail" || arg == "--float" || arg == "--no-dither") {
      args.noValue(arg);
      if (arg == "--tail") options.tail = true;
      if (arg == "--float") options.floatOutput = true;
      if (arg == "--no-dither") options.dither = false;
      continue;
    }
    if (arg == "--bits") {
      const std::string value = args.value(arg, "16, 24 or 32");
      // Compared as text, so "016" or "24.0" is refused and atoi() below sees only one of the
      // three accepted spellings.
      if (value != "16" && value != "24" && value != "32") {
        throw ToolError("--bits: '" + value + "' is not 16, 24 or 32");
      }
      options.bits = std::atoi(value.c_str());
      continue;
    }
    if (arg == "--dither-seed") {
      options.ditherSeed = parseSeed(args.value(arg, "a whole number"));
      continue;
    }
    if (arg == "--type") {
      options.type = args.value(arg, "a format name");
      continue;
    }
    const StageOption* option = nullptr;
    for (const StageOption& candidate : kStageOptions) {
      if (arg == candidate.name) option = &candidate;
    }
    if (option == nullptr) throw ToolError("unknown option '" + arg + "'");
    readStage(*option, arg, args, options);
  }
  // Tested after the loop because the two options can come in either order. Zero bits means that
  // --bits was not given.
  if (options.bits != 0 && options.floatOutput) {
    throw ToolError("--bits and --float choose different encodings; give one");
  }
  // Exactly two files are needed. With three or more, the third is the one named in the message.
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
  // A raw string, printed exactly as it stands. Its figures are not derived from the code, so a
  // change to kTailSeconds, the default seed or the option table must be repeated here by hand.
  return R"(Usage: blockdsp-filter IN OUT [OPTION]...
Filters the sound file IN into OUT with second-order Butterworth filters,
applied in the order given. IN may have any number of channels, each
filtered on its own, and "-" is standard input (a format libsndfile
reads as a stream, such as WAV, AU or AIFF).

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
  --bits N                write N-bit integer samples (16, 24 or 32)
  --float                 write 32-bit float samples
  --no-dither             round to OUT's integers without dither
  --dither-seed N         start the dither's noise from N (default 1)
  --help                  print this help and exit
  --version               print the version and exit

Options take their values as the next arguments or after '=', as in
--lowpass=1000, --bandpass=1000,100 or --bandpass=1000 100; "--" ends the
options, so that every argument after it is a file name.

Formats: OUT's extension, or --type, names a format libsndfile writes (an
unknown or missing one is refused, with the list): .wav, .aiff, .flac,
.ogg (Vorbis), .opus (Ogg Opus), .mp3, .au, .caf, ...; IN's sample encoding
is kept where the format has it, unless --bits or --float names another.
OUT "-" is standard output, which takes only formats libsndfile can stream:
au, raw and ogg/opus, so give --type.

Dither: when OUT stores fewer integer bits than IN (a float IN counts as
deeper than any integer OUT), each sample is rounded with triangular (TPDF)
dither of one step either side, the same noise for the same seed; exact
zeros stay exact zeros. --no-dither leaves the rounding to libsndfile.

Frequencies must lie strictly between 0 and half IN's sample rate, and the
design must survive the library's float coefficients: one whose poles leave
the unit circle, or whose gain misses the ideal by more than 0.5 dB (at the
cutoff; a bandpass's centre and band edges; a band-reject's band edges, each
where it lies between 0 and half the rate), or a notch less than 20 dB deep
at its centre, is refused with the lowest frequency that works at that rate.
A notch less than 60 dB deep is made with a warning that gives its depth.

Silence: once IN has been silent and the exact ring-out of the filters has
fallen below what OUT holds (half a step of an integer format, 2^-150 for
float ones), the output becomes exact zeros within 256 frames.

Bad input: NaN and infinite samples are filtered as 0 and counted in one
warning; a file cut short is written as far as it can be read, with a
warning. Output samples that are NaN or infinite (overflow in the chain)
are counted in a warning. Integer output formats clip samples beyond full
scale, and the clipped samples are counted in a warning.

OUT: a regular file is written beside it and moved into place only when
everything succeeded, keeping its permissions (and its owner and group, as
root); a read-only OUT is refused. A symbolic link keeps pointing at the
new content; a file with several hard links is rewritten in place, so every
name shows the new content. A FIFO, device or /dev/stdout is written as it
is, never replaced. SIGINT, SIGTERM and SIGHUP remove the unfinished file
and exit with status 128 + the signal's number.
)";
}
