/*
 * Runs one whole job: checks the paths and designs, opens both files through libsndfile, then
 * passes blocks from the reader through the chain to the writer. Most refusals are decided before
 * the output is opened. Warnings collect in a list and are printed only after the output has been
 * closed and any replacement committed, so a run that throws reports its error alone. Descriptors
 * pass to the SoundFile objects, while a ReplacementFile stays behind in OutputStream for the
 * final commit().
 */
#include "filter_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "design_check.h"
#include "dither.h"
#include "filter_chain.h"
#include "format_names.h"
#include "interrupt_cleanup.h"
#include "output_format.h"
#include "output_target.h"
#include "replacement_file.h"
#include "sample_checks.h"
#include "sound_file.h"
#include "tool_error.h"
#include "truncation_check.h"

namespace {

// The longest ring-out --tail writes.
constexpr long long kTailSeconds = 60;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// libsndfile's reason for the last failure on `file`; it sometimes has
// none to give, and then says so instead of "No Error".
std::string reasonFor(SNDFILE* file, int error) {
  // libsndfile's own error comes first, since `error` may be zero even when the library knows the
  // cause. The caller clears errno before the operation, or an older failure could be reported
  // here.
  if (sf_error(file) != SF_ERR_NO_ERROR) return sf_strerror(file);
  if (error != 0) return std::strerror(error);
  return "libsndfile gave no reason";
}

// Opens the input, refusing what the tool cannot filter; "-" is standard
// input.
SNDFILE* openInput(const std::string& path, SF_INFO& info) {
  info = SF_INFO{};
  if (path == "-") {
    // SF_FALSE leaves descriptor 0 open when the SNDFILE is closed, as this function did not open
    // it.
    SNDFILE* file = sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) {
      throw ToolError(
          std::string("standard input is not a sound file libsndfile can "
                      "read as a stream (") +
          sf_strerror(nullptr) + ")");
    }
    return file;
  }
  // Opening the path here, not through libsndfile, gives a precise errno for a missing or
  // unreadable file.
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) {
    throw ToolError("cannot read " + quoted(path) + ": " +
                    std::strerror(errno));
  }
  struct stat status {};
  // open() with O_RDONLY succeeds on a directory, so it has to be recognised separately to get a
  // clear message.
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(descriptor);
    throw ToolError("cannot read " + quoted(path) + ": it is a directory");
  }
  // SF_TRUE hands the descriptor over: closing the SNDFILE closes it too.
  SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
  if (file == nullptr) {
    const std::string reason = sf_strerror(nullptr);
    throw ToolError(quoted(path) +
                    " is not a sound file libsndfile can read (" + reason +
                    ")");
  }
  return file;
}

// Compares the files themselves, not their names, so that links and other
// spellings of one path are caught too.
void refuseSameFile(const std::string& input, const std::string& output) {
  if (input == "-" || output == "-") return;
  struct stat in {
  }, out{};
  // Device and inode together identify a file, and stat() follows symbolic links, so a hard link
  // or symlink to the input is caught. An output that does not exist yet fails stat() and passes.
  // Non-regular files pass as well, so /dev/null may stand on both sides.
  if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
      S_ISREG(in.st_mode) && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino) {
    throw ToolError("the output " + quoted(output) +
                    " is the same file as the input");
  }
}

// Where the output's bytes go, and what must happen once they are written.
struct OutputStream {
  int descriptor = -1;
  // Stays false for standard output, which the process did not open; the other two kinds set it.
  bool closeDescriptor = false;
  std::unique_ptr<ReplacementFile> replacement;  // Replace targets only
};

OutputStream openOutputStream(const OutputTarget& target) {
  OutputStream stream;
  switch (target.kind) {
    case OutputTarget::Kind::StandardOutput:
      stream.descriptor = STDOUT_FILENO;
      break;
    case OutputTarget::Kind::Direct:
      stream.descriptor = openDirect(target);
      stream.closeDescriptor = true;
      break;
    case OutputTarget::Kind::Replace:
      stream.replacement = std::make_unique<ReplacementFile>(
          target.path, target.exists ? &target.status : nullptr);
      // The descriptor leaves the ReplacementFile here, so closing it falls to whoever takes it
      // from the stream. The object itself must live on until filterFile() calls commit().
      stream.descriptor = stream.replacement->releaseDescriptor();
      stream.closeDescriptor = true;
      break;
  }
  return stream;
}

// The output's encoding as --bits or --float name it, in the format
// chosen; refused where libsndfile's format has no such encoding.
int withEncoding(int format, const Options& options, const SF_INFO& info,
                 const std::string& output) {
  if (options.bits == 0 && !options.floatOutput) return format;
  // Float is the starting choice and a --bits value overrides it. The two cannot meet, because
  // parseOptions() refuses them together.
  int subtype = SF_FORMAT_FLOAT;
  if (options.bits == 16) subtype = SF_FORMAT_PCM_16;
  if (options.bits == 24) subtype = SF_FORMAT_PCM_24;
  if (options.bits == 32) subtype = SF_FORMAT_PCM_32;
  SF_INFO check{};
  check.samplerate = info.samplerate;
  check.channels = info.channels;
  // Masking keeps only the container and drops the old encoding and any byte-order flag. For
  // example, WAV with 16-bit PCM and --bits 24 becomes WAV with 24-bit PCM.
  check.format = (format & SF_FORMAT_TYPEMASK) | subtype;
  if (!sf_format_check(&check)) {
    const std::string what =
        options.floatOutput ? std::string("32-bit float")
                            : std::to_string(options.bits) + "-bit integer";
    throw ToolError("cannot write " + quoted(output) +
                    ": its format takes no " + what + " samples");
  }
  return check.format;
}

// Writes a block; `overflow` has counted it already. libsndfile gives no
// reason when an encoder refuses NaN or infinite samples (its FLAC writer
// does), so those are named instead.
void writeFrames(SNDFILE* file, const std::string& path, const float* block,
                 sf_count_t frames, const NonFiniteOutput& overflow,
                 Ditherer* ditherer, std::vector<int>& integers) {
  // Successful calls do not reset errno, so it is cleared to make sure that a value found below
  // comes from this write.
  errno = 0;
  sf_count_t written = 0;
  if (ditherer != nullptr) {
    // `integers` must have room for frames times channels values; filterFile() sizes it for a full
    // block whenever a ditherer exists.
    ditherer->round(block, static_cast<long>(frames), integers.data());
    written = sf_writef_int(file, integers.data(), frames);
  } else {
    written = sf_writef_float(file, block, frames);
  }
  if (written != frames) {
    std::string reason = reasonFor(file, errno);
    // The non-finite samples are blamed only if neither libsndfile nor the system names a cause,
    // so a full disk is still reported as such.
    if (sf_error(file) == SF_ERR_NO_ERROR && errno == 0 &&
        overflow.total() != 0) {
      reason = "this format cannot store its " +
               std::to_string(overflow.total()) +
               " NaN or infinite samples so far, the first in frame " +
               std::to_string(overflow.firstFrame()) +
               " (the filters or gains overflowed the float range); "
               "libsndfile gave no reason of its own";
    }
    throw ToolError("cannot write " + quoted(path) + ": " + reason);
  }
}

// A pipe cannot seek back to complete a header once the data is written.
void refuseUnstreamable(const std::string& output, int format) {
  if (!streamable(format & SF_FORMAT_TYPEMASK)) {
    throw ToolError("cannot write " + quoted(output) +
                    ": it is a pipe, and libsndfile streams only " +
                    streamableFormatNames() + " (choose one with --type)");
  }
}

void warn(const std::string& message) {
  // An empty message prints nothing, so filterFile() can collect the result of each check without
  // testing it first.
  if (!message.empty()) {
    std::fprintf(stderr, "blockdsp-filter: warning: %s\n", message.c_str());
  }
}

}  // namespace

void filterFile(const Options& options) {
  // The handlers go in before openOutputStream() can create a temporary file, so there is no
  // moment when an interruption would leave one behind unhandled.
  installInterruptCleanup();
  refuseSameFile(options.input, options.output);

  SF_INFO inputInfo{};
  SoundFile input(openInput(options.input, inputInfo));
  if (inputInfo.channels < 1) {
    throw ToolError(quoted(options.input) + " has no channels");
  }
  // Checked before the output is opened, so a refused design does not touch it.
  std::vector<std::string> warnings =
      checkDesigns(options.stages, inputInfo.samplerate);

  const OutputTarget target = findOutputTarget(options.output);
  SF_INFO outputInfo{};
  outputInfo.samplerate = inputInfo.samplerate;
  outputInfo.channels = inputInfo.channels;
  // A file that is not a regular one has no extension to go by: it takes
  // IN's format unless --type names another.
  outputInfo.format = outputFormat(
      options.type.empty() ? extensionOf(options.output) : options.type,
      target.kind != OutputTarget::Kind::Replace, options.output, inputInfo);
  outputInfo.format =
      withEncoding(outputInfo.format, options, inputInfo, options.output);

  // A FIFO is refused before it is opened: opening it waits for a reader.
  const bool fifo = target.kind == OutputTarget::Kind::Direct &&
                    S_ISFIFO(target.status.st_mode);
  if (fifo) refuseUnstreamable(options.output, outputInfo.format);
  OutputStream stream = openOutputStream(target);
  // lseek() fails with ESPIPE on pipes and sockets. This catches standard output piped into
  // another program, which the FIFO test above does not cover because it looks at Direct targets
  // only.
  if (lseek(stream.descriptor, 0, SEEK_CUR) < 0 && errno == ESPIPE) {
    try {
      refuseUnstreamable(options.output, outputInfo.format);
    } catch (const ToolError&) {
      // No SoundFile owns the descriptor yet, so it has to be closed by hand before the error goes
      // on.
      if (stream.closeDescriptor) close(stream.descriptor);
      throw;
    }
  }
  SoundFile output(sf_open_fd(stream.descriptor, SFM_WRITE, &outputInfo,
                              stream.closeDescriptor ? SF_TRUE : SF_FALSE));
  if (output.get() == nullptr) {
    throw ToolError("cannot write " + quoted(options.output) + ": " +
                    sf_strerror(nullptr));
  }
  // Integer formats clip samples beyond full scale instead of wrapping.
  sf_command(output.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const bool clips = clipsAtFullScale(outputInfo.format);

  FilterChain chain(options.stages, inputInfo.samplerate, inputInfo.channels,
                    silenceFloorOf(outputInfo.format));
  std::vector<float> block(FilterChain::kBlockFrames * inputInfo.channels);
  // Dither where the output has fewer integer bits than the input.
  const int bits =
      options.dither ? ditherBits(inputInfo.format, outputInfo.format) : 0;
  std::unique_ptr<Ditherer> ditherer;
  std::vector<int> integers;
  if (bits != 0) {
    ditherer = std::make_unique<Ditherer>(bits, inputInfo.channels,
                                          options.ditherSeed);
    integers.resize(block.size());
  }
  NonFiniteInput nonFinite;
  NonFiniteOutput overflow;
  ClippedOutput clipped;
  long long framesRead = 0;
  for (;;) {
    const sf_count_t frames =
        sf_readf_float(input.get(), block.data(), FilterChain::kBlockFrames);
    if (frames <= 0) break;
    // The repair must come before the chain: the filters are recursive, so one NaN in a history
    // would spoil the samples that follow. `framesRead` is the position of the block's first frame
    // in the whole file.
    nonFinite.repair(block.data(), frames, inputInfo.channels, framesRead);
    chain.process(block.data(), static_cast<unsigned long>(frames));
    // Counted before the write, because writeFrames() quotes these totals if the encoder refuses
    // the block.
    overflow.count(block.data(), frames, inputInfo.channels, framesRead);
    // The float samples are examined here, while values beyond full scale can still be seen; the
    // conversion to integers clips them.
    if (clips) clipped.count(block.data(), frames * inputInfo.channels);
    writeFrames(output.get(), options.output, block.data(), frames, overflow,
                ditherer.get(), integers);
    framesRead += frames;
  }
  warnings.push_back(nonFinite.warning(options.input));
  // The read loop ends the same way at the end of the file and at a decoding error; only
  // sf_error() tells them apart.
  if (sf_error(input.get()) != SF_ERR_NO_ERROR) {
    // A damaged or cut-off file: keep what could be decoded.
    warnings.push_back("cannot read " + quoted(options.input) + " past frame " +
                       std::to_string(framesRead) + " (" +
                       sf_strerror(input.get()) + "); wrote the " +
                       std::to_string(framesRead) + " frames read");
  } else {
    warnings.push_back(
        truncationWarning(input.get(), inputInfo, framesRead, options.input));
  }

  if (options.tail) {
    const float floor = resolutionOf(outputInfo.format);
    // The limit counts frames, not samples: at 48000 Hz it is 60 * 48000 = 2880000 frames,
    // whatever the number of channels.
    const long long cap = kTailSeconds * inputInfo.samplerate;
    long long written = 0;
    bool ringing = true;
    // The order of the tests matters. At the cap ringOut() is not called, so `ringing` keeps the
    // true of the last block written; if the chain falls quiet first, it becomes false.
    while (written < cap && (ringing = chain.ringOut(block.data(), floor))) {
      // The last block is shortened so that the tail ends exactly at the cap.
      const long long frames =
          std::min<long long>(FilterChain::kBlockFrames, cap - written);
      overflow.count(block.data(), frames, inputInfo.channels,
                     framesRead + written);
      if (clips) clipped.count(block.data(), frames * inputInfo.channels);
      writeFrames(output.get(), options.output, block.data(), frames, overflow,
                  ditherer.get(), integers);
      written += frames;
    }
    // One more block is computed but not written, just to learn whether anything audible would
    // have followed. A tail that ends right at the cap therefore gives no warning.
    if (ringing && chain.ringOut(block.data(), floor)) {
      warnings.push_back("the ring-out was cut at " +
                         std::to_string(kTailSeconds) +
                         " s, the longest --tail writes");
    }
  }
  warnings.push_back(overflow.warning(options.output));
  warnings.push_back(clipped.warning(options.output));

  errno = 0;
  // Closing is when libsndfile completes the header and the last data, so it can still fail. It
  // must come before commit(), or an incomplete file could replace the old output.
  if (output.close() != 0) {
    throw ToolError("cannot write " + quoted(options.output) + ": " +
                    (errno != 0 ? std::strerror(errno)
                                : "libsndfile could not finish the file"));
  }
  if (stream.replacement) stream.replacement->commit();
  for (const std::string& warning : warnings) warn(warning);
}
