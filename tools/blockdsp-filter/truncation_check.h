// Notices an input cut short: a header announcing more audio than the file
// holds. libsndfile then reads what is there and reports no error, but its
// log of the header names the length announced and the length found.
#ifndef BLOCKDSP_FILTER_TRUNCATION_CHECK_H
#define BLOCKDSP_FILTER_TRUNCATION_CHECK_H

#include <sndfile.h>

#include <string>

// "" if the input held all it announced, else a warning that names the
// frames announced and the `framesRead` frames read from `name`.
std::string truncationWarning(SNDFILE* file, const SF_INFO& info,
                              long long framesRead, const std::string& name);

#endif  // BLOCKDSP_FILTER_TRUNCATION_CHECK_H
