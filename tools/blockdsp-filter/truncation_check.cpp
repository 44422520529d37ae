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

// The first length in libsndfile's header log that disagrees with the file,
// written there as "<name> : <announced> (should be <found>)". Returns the
// bytes announced beyond those found, or 0.
long long missingBytes(SNDFILE* file) {
  std::vector<char> log(1 << 14, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(),
             static_cast<int>(log.size() - 1));
  const char* mark = std::strstr(log.data(), "(should be ");
  if (mark == nullptr) return 0;
  const char* line = mark;
  while (line > log.data() && line[-1] != '\n') --line;
  const char* colon = std::strchr(line, ':');
  if (colon == nullptr || colon > mark) return 0;
  const long long announced = std::strtoll(colon + 1, nullptr, 10);
  const long long found =
      std::strtoll(mark + std::strlen("(should be "), nullptr, 10);
  return announced > found ? announced - found : 0;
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
  const long long missing = missingBytes(file);
  if (missing == 0) return "";
  const long long frameBytes =
      static_cast<long long>(sampleBytes(info.format)) * info.channels;
  if (frameBytes == 0) {
    return "'" + name + "' is cut short: its header announces " +
           std::to_string(missing) + " bytes more than it holds" + read;
  }
  return "'" + name + "' is cut short: its header announces " +
         std::to_string(framesRead + missing / frameBytes) +
         " frames but it holds only " + std::to_string(framesRead) + read;
}
