#include "filter_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "filter_chain.h"
#include "output_format.h"
#include "replacement_file.h"
#include "sound_file.h"
#include "tool_error.h"

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Opens the input, refusing what the tool cannot filter.
SNDFILE* openInput(const std::string& path, SF_INFO& info) {
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) {
    throw ToolError("cannot read " + quoted(path) + ": " +
                    std::strerror(errno));
  }
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(descriptor);
    throw ToolError("cannot read " + quoted(path) + ": it is a directory");
  }
  info = SF_INFO{};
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
  struct stat in {
  }, out{};
  if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
      in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    throw ToolError("the output " + quoted(output) +
                    " is the same file as the input");
  }
}

void writeFrames(SNDFILE* file, const std::string& path, const float* block,
                 sf_count_t frames) {
  if (sf_writef_float(file, block, frames) != frames) {
    throw ToolError("cannot write " + quoted(path) + ": " + sf_strerror(file));
  }
}

}  // namespace

void filterFile(const Options& options) {
  refuseSameFile(options.input, options.output);

  SF_INFO inputInfo{};
  SoundFile input(openInput(options.input, inputInfo));
  if (inputInfo.channels < 1 || inputInfo.channels > 2) {
    throw ToolError(quoted(options.input) + " has " +
                    std::to_string(inputInfo.channels) +
                    " channels; only mono and stereo can be filtered");
  }
  checkFrequencies(options.stages, inputInfo.samplerate);

  SF_INFO outputInfo{};
  outputInfo.samplerate = inputInfo.samplerate;
  outputInfo.channels = inputInfo.channels;
  outputInfo.format = outputFormat(options.output, inputInfo);

  ReplacementFile replacement(options.output);
  SoundFile output(sf_open_fd(replacement.releaseDescriptor(), SFM_WRITE,
                              &outputInfo, SF_TRUE));
  if (output.get() == nullptr) {
    throw ToolError("cannot write " + quoted(options.output) + ": " +
                    sf_strerror(nullptr));
  }
  // Integer formats clip samples beyond full scale instead of wrapping.
  sf_command(output.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

  FilterChain chain(options.stages, inputInfo.samplerate, inputInfo.channels);
  std::vector<float> block(FilterChain::kBlockFrames * inputInfo.channels);
  for (;;) {
    const sf_count_t frames =
        sf_readf_float(input.get(), block.data(), FilterChain::kBlockFrames);
    if (frames <= 0) break;
    chain.process(block.data(), static_cast<unsigned long>(frames));
    writeFrames(output.get(), options.output, block.data(), frames);
  }
  if (sf_error(input.get()) != SF_ERR_NO_ERROR) {
    throw ToolError("cannot read " + quoted(options.input) + ": " +
                    sf_strerror(input.get()));
  }
  if (options.tail) {
    while (chain.ringOut(block.data())) {
      writeFrames(output.get(), options.output, block.data(),
                  FilterChain::kBlockFrames);
    }
  }
  if (output.close() != 0) {
    throw ToolError("cannot write " + quoted(options.output));
  }
  replacement.commit();
}
