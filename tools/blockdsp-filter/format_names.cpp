#include "format_names.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

struct Spelling {
  const char* name;
  const char* listed;  // the extension libsndfile lists for the format
  int subtype;         // 0: any encoding
};

// Common names libsndfile's list spells otherwise. Ogg Opus needs
// libsndfile 1.0.29 or later, with Opus support built in.
const Spelling kSpellings[] = {
    {"aif", "aiff", 0},
    {"aifc", "aiff", 0},
    {"wave", "wav", 0},
    {"snd", "au", 0},
    {"ogg", "oga", 0},
    {"svx", "iff", 0},
#ifdef BLOCKDSP_FILTER_HAVE_OPUS
    {"opus", "oga", SF_FORMAT_OPUS},
#endif
    {"mp3", "m1a", SF_FORMAT_MPEG_LAYER_III},
};

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// libsndfile's list of the major formats it knows.
std::vector<SF_FORMAT_INFO> majorFormats() {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  std::vector<SF_FORMAT_INFO> formats(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    formats[i].format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &formats[i], sizeof formats[i]);
  }
  return formats;
}

// The first major format libsndfile lists with this extension, or 0.
int listedMajor(const std::string& extension) {
  for (const SF_FORMAT_INFO& info : majorFormats()) {
    if (info.extension != nullptr && extension == info.extension) {
      return info.format & SF_FORMAT_TYPEMASK;
    }
  }
  return 0;
}

std::vector<std::string> allNames() {
  std::vector<std::string> names;
  for (const SF_FORMAT_INFO& info : majorFormats()) {
    if (info.extension != nullptr) names.push_back(info.extension);
  }
  for (const Spelling& spelling : kSpellings) names.push_back(spelling.name);
  return names;
}

bool check(int format, int channels, int sampleRate) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  return sf_format_check(&info) != 0;
}

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

}  // namespace

bool formatForName(const std::string& name, NamedFormat& format) {
  const std::string key = lowercase(name);
  if (key.empty()) return false;
  for (const Spelling& spelling : kSpellings) {
    if (key == spelling.name) {
      format.major = listedMajor(spelling.listed);
      format.subtype = spelling.subtype;
      return format.major != 0;
    }
  }
  format.major = listedMajor(key);
  format.subtype = 0;
  return format.major != 0;
}

int writableFormat(const NamedFormat& format, int inputSubtype, int channels,
                   int sampleRate) {
  if (format.subtype != 0) {
    const int full = format.major | format.subtype;
    return check(full, channels, sampleRate) ? full : 0;
  }
  // The input's encoding first, then the most precise linear ones, then
  // the compressed encodings of formats that have nothing else.
  const int preferred[] = {inputSubtype,     SF_FORMAT_FLOAT,
                           SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                           SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III};
  for (const int subtype : preferred) {
    if (check(format.major | subtype, channels, sampleRate)) {
      return format.major | subtype;
    }
  }
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof info);
    if (check(format.major | info.format, channels, sampleRate)) {
      return format.major | info.format;
    }
  }
  return 0;
}

std::string writableFormatNames(int channels, int sampleRate) {
  std::set<std::string> names;
  for (const std::string& name : allNames()) {
    NamedFormat format;
    if (formatForName(name, format) &&
        writableFormat(format, 0, channels, sampleRate) != 0) {
      names.insert(name);
    }
  }
  return joined(names);
}

bool streamable(int major) {
  // Tried: these come out of a pipe whole. WAV, AIFF, CAF and most others
  // are refused or lose their data, FLAC's stream does not decode cleanly
  // to its end, and an MP3 stream decodes to fewer frames than were
  // written.
  return major == SF_FORMAT_AU || major == SF_FORMAT_RAW ||
         major == SF_FORMAT_OGG;
}

std::string streamableFormatNames() {
  std::set<std::string> names;
  for (const std::string& name : allNames()) {
    NamedFormat format;
    if (formatForName(name, format) && streamable(format.major)) {
      names.insert(name);
    }
  }
  return joined(names);
}
