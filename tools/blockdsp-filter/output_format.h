// Chooses the libsndfile format of the output file, and what that format
// can resolve.
#ifndef BLOCKDSP_FILTER_OUTPUT_FORMAT_H
#define BLOCKDSP_FILTER_OUTPUT_FORMAT_H

#include <sndfile.h>

#include <string>

// The extension of the last component of `path`, without the dot, or "".
std::string extensionOf(const std::string& path);

// The format named by `name` (the value of --type, else OUT's extension),
// with the input's encoding where that format has it, else the closest it
// offers; the input's own format when `name` names the input's. An empty
// `name` means the input's format if `inputByDefault`, else it is refused.
// Throws ToolError, listing the names libsndfile writes, for a name it
// does not write, or when the format takes no audio like the input's.
int outputFormat(const std::string& name, bool inputByDefault,
                 const std::string& output, const SF_INFO& input);

// The smallest level that `format` resolves, as a fraction of full scale:
// half a step of integer encodings, -150 dBFS for float and compressed
// ones. Ring-out below it leaves nothing in the file.
float resolutionOf(int format);

// The level below which `format` holds nothing of a ring-out, where the
// output may fall to exact zeros: half a step of integer encodings (a
// sample below it rounds to 0), 2^-150 otherwise, below which a float
// rounds to 0 (see tools/frontend/ring_out.h).
double silenceFloorOf(int format);

// Bits of the integers `format` stores, or 0 for float and compressed
// encodings (companded and ADPCM ones count as 16).
int integerBitsOf(int format);

// Whether `format` stores integers, which are clipped at full scale.
bool clipsAtFullScale(int format);

#endif  // BLOCKDSP_FILTER_OUTPUT_FORMAT_H
