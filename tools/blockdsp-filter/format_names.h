// The output formats by the names users give them: OUT's extension or the
// value of --type, looked up in libsndfile's own list of major formats.
#ifndef BLOCKDSP_FILTER_FORMAT_NAMES_H
#define BLOCKDSP_FILTER_FORMAT_NAMES_H

#include <string>

struct NamedFormat {
  int major = 0;    // SF_FORMAT_WAV, ...
  int subtype = 0;  // an encoding the name insists on, or 0 for any
};

// The format named by `name` (any case, without the dot): an extension of
// libsndfile's list or a common spelling of one (aif, ogg, opus, mp3, ...).
// Returns false when the name is none of those.
bool formatForName(const std::string& name, NamedFormat& format);

// Whether libsndfile can write some encoding of `format` (its subtype, if
// it names one) with `channels` channels at `sampleRate`; returns that full
// format, or 0. The input's encoding is preferred, then the most precise.
int writableFormat(const NamedFormat& format, int inputSubtype, int channels,
                   int sampleRate);

// Every name formatForName knows whose format libsndfile can write with
// `channels` channels at `sampleRate`, sorted and separated by ", ".
std::string writableFormatNames(int channels, int sampleRate);

// Whether libsndfile writes `major` to a pipe, which cannot seek back to
// complete a header: so the formats that can go to standard output.
bool streamable(int major);

// The names of the streamable formats, separated by ", ".
std::string streamableFormatNames();

#endif  // BLOCKDSP_FILTER_FORMAT_NAMES_H
