// One run of blockdsp-filter: reads the input, filters it and replaces the
// output file.
#ifndef BLOCKDSP_FILTER_FILTER_FILE_H
#define BLOCKDSP_FILTER_FILTER_FILE_H

#include "options.h"

// Throws ToolError, leaving any existing output untouched, on every failure.
void filterFile(const Options& options);

#endif  // BLOCKDSP_FILTER_FILTER_FILE_H
