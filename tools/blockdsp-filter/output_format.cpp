/*
 * Settles which libsndfile format word the output is written in, then answers questions about such
 * a word's precision. A format name, for instance one cut from a path by extensionOf, goes into
 * outputFormat, which returns a format or throws ToolError. The level limits and the clipping
 * answer all rest on one table, integerBits, so they agree on which encodings hold integers.
 */
#include "output_format.h"

#include <cmath>
#include <string>

#include "format_names.h"
#include "ring_out.h"
#include "tool_error.h"

namespace {

// Bits of the integers an encoding stores, or 0 for float and compressed
// encodings. Companded and ADPCM encodings decode to 16 bits.
int integerBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8:
      return 8;
    case SF_FORMAT_DWVW_12:
      return 12;
    case SF_FORMAT_ALAC_20:
      return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
      return 32;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
#ifdef BLOCKDSP_FILTER_HAVE_OPUS
    case SF_FORMAT_OPUS:
#endif
      return 0;
    // Plain 16-bit PCM lands here as well. A float or lossy encoding has to be listed above, or it
    // would be treated as clipping 16-bit integers.
    default:
      return 16;
  }
}

}  // namespace

std::string extensionOf(const std::string& path) {
  // The directory part goes first, so a dot in "takes.d/out" is not taken for an extension.
  const std::string::size_type slash = path.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.find_last_of('.');
  // A leading dot marks a hidden file: ".wav" gives "", while "a.b.wav" gives "wav".
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

int outputFormat(const std::string& name, bool inputByDefault,
                 const std::string& output, const SF_INFO& input) {
  const std::string known =
      "; libsndfile writes " +
      writableFormatNames(input.channels, input.samplerate) +
      " (name one with --type)";
  if (name.empty()) {
    if (inputByDefault) return input.format;
    throw ToolError("cannot tell the format of '" + output +
                    "': it has no extension" + known);
  }
  NamedFormat format;
  if (!formatForName(name, format)) {
    throw ToolError("cannot write '" + output + "': '" + name +
                    "' names no format libsndfile writes" + known);
  }
  // Returning the input's whole word keeps its byte-order bits too; the call below is handed only
  // the encoding bits.
  if (format.subtype == 0 &&
      format.major == (input.format & SF_FORMAT_TYPEMASK)) {
    return input.format;
  }
  const int full = writableFormat(format, input.format & SF_FORMAT_SUBMASK,
                                  input.channels, input.samplerate);
  if (full == 0) {
    throw ToolError("cannot write '" + output + "': libsndfile's '" + name +
                    "' takes no " + std::to_string(input.channels) +
                    "-channel audio at " + std::to_string(input.samplerate) +
                    " Hz" + known);
  }
  return full;
}

float resolutionOf(int format) {
  const int bits = integerBits(format);
  if (bits == 0) return static_cast<float>(std::pow(10.0, -150.0 / 20.0));
  // For 16 bits a step is 2^-15 of full scale, so this gives 2^-16, about 0.000015.
  return static_cast<float>(std::ldexp(0.5, 1 - bits));
}

double silenceFloorOf(int format) {
  const int bits = integerBits(format);
  if (bits == 0) return frontend::kFloatSilenceFloor;
  return std::ldexp(0.5, 1 - bits);
}

int integerBitsOf(int format) { return integerBits(format); }

bool clipsAtFullScale(int format) { return integerBits(format) != 0; }
