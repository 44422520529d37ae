// Chooses the libsndfile format of the output file.
#ifndef BLOCKDSP_FILTER_OUTPUT_FORMAT_H
#define BLOCKDSP_FILTER_OUTPUT_FORMAT_H

#include <sndfile.h>

#include <string>

// The input's format, unless the extension of `path` names another major
// format (wav, aiff, flac, ogg, ...): then that one, with the input's sample
// encoding where the new format has it, else the closest it offers. Throws
// ToolError when libsndfile can write no encoding of that format with the
// input's channels and sample rate.
int outputFormat(const std::string& path, const SF_INFO& input);

#endif  // BLOCKDSP_FILTER_OUTPUT_FORMAT_H
