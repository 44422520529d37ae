#include "truncation_check.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes of one sample of the uncompressed encodings, else 0.
int sampleBytes(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// The length of the audio data that libsndfile's header log shows to
// disagree with the file, written there as "<chunk> : <announced> (should
// be <found>)" for WAV's data chunk, AIFF's SSND chunk and AU's data size.
// Returns the bytes announced when they are more than those found, else 0.
// A length of all ones is the placeholder of a header written to a stream,
// not a claim.
long long announcedBytes(SNDFILE* file) {
  static const char* const kDataChunks[] = {"data", "SSND", "Data Size"};
  std::vector<char> log(1 << 14, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(),
             static_cast<int>(log.size() - 1));
  const char* line = log.data();
  while (*line != '\0') {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const std::string text(line, end);
    line = *end == '\n' ? end + 1 : end;
    const std::string::size_type colon = text.find(':');
    const std::string::size_type mark = text.find("(should be ");
    if (colon == std::string::npos || mark == std::string::npos) continue;
    std::string label = text.substr(0, colon);
    label.erase(0, label.find_first_not_of(' '));
    label.erase(label.find_last_not_of(' ') + 1);
    bool data = false;
    for (const char* chunk : kDataChunks) data = data || label == chunk;
    if (!data) continue;
    const long long announced =
        std::strtoll(text.c_str() + colon + 1, nullptr, 10);
    const long long found = std::strtoll(
        text.c_str() + mark + std::strlen("(should be "), nullptr, 10);
    if (announced >= 0xFFFFFFFFLL) return 0;
    if (announced <= found) return 0;
    // AIFF's SSND length counts its offset and block size fields too.
    return label == "SSND" ? announced - 8 : announced;
  }
  return 0;
}

}  // namespace

std::string truncationWarning(SNDFILE* file, const SF_INFO& info,
                              long long framesRead, const std::string& name) {
  const std::string read =
      "; wrote the " + std::to_string(framesRead) + " frames it holds";
  if (info.frames != SF_COUNT_MAX && framesRead < info.frames) {
    return "'" + name + "' announces " + std::to_string(info.frames) +
           " frames but holds only " + std::to_string(framesRead) + read;
  }
  const long long announced = announcedBytes(file);
  if (announced == 0) return "";
  const long long frameBytes =
      static_cast<long long>(sampleBytes(info.format)) * info.channels;
  if (frameBytes == 0) {
    return "'" + name + "' is cut short: its header announces " +
           std::to_string(announced) + " bytes of audio, more than it holds" +
           read;
  }
  // The header's own count; a frame cut in the middle is not one read.
  return "'" + name + "' is cut short: its header announces " +
         std::to_string(announced / frameBytes) + " frames but it holds only " +
         std::to_string(framesRead) + read;
}
