#include "output_format.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tool_error.h"

namespace {

std::string lowercaseExtension(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return extension;
}

// Common spellings libsndfile's own table lists under another name.
std::string canonicalExtension(const std::string& extension) {
  if (extension == "aif" || extension == "aifc") return "aiff";
  if (extension == "ogg" || extension == "opus") return "oga";
  if (extension == "snd") return "au";
  if (extension == "wave") return "wav";
  return extension;
}

// The major format libsndfile lists for an extension, or 0.
int majorFormatFor(const std::string& extension) {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
    if (info.extension != nullptr && extension == info.extension) {
      return info.format & SF_FORMAT_TYPEMASK;
    }
  }
  return 0;
}

bool writable(int format, const SF_INFO& input) {
  SF_INFO info{};
  info.format = format;
  info.channels = input.channels;
  info.samplerate = input.samplerate;
  return sf_format_check(&info) != 0;
}

}  // namespace

int outputFormat(const std::string& path, const SF_INFO& input) {
  const int major =
      majorFormatFor(canonicalExtension(lowercaseExtension(path)));
  if (major == 0 || major == (input.format & SF_FORMAT_TYPEMASK)) {
    return input.format;
  }
  // The input's encoding first, then the most precise linear ones, then
  // the compressed encodings of formats that have nothing else.
  const int preferred[] = {input.format & SF_FORMAT_SUBMASK,
                           SF_FORMAT_FLOAT,
                           SF_FORMAT_PCM_24,
                           SF_FORMAT_PCM_16,
                           SF_FORMAT_VORBIS,
                           SF_FORMAT_OPUS};
  for (int subtype : preferred) {
    if (writable(major | subtype, input)) return major | subtype;
  }
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof info);
    if (writable(major | info.format, input)) return major | info.format;
  }
  throw ToolError("cannot write '" + path + "': its format takes no " +
                  std::to_string(input.channels) + "-channel audio at " +
                  std::to_string(input.samplerate) + " Hz");
}
