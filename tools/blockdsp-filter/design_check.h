// Which filter designs the tool accepts: the rule of tools/frontend/design.h
// applied to every filter stage, with messages that name what works.
#ifndef BLOCKDSP_FILTER_DESIGN_CHECK_H
#define BLOCKDSP_FILTER_DESIGN_CHECK_H

#include <string>
#include <vector>

#include "options.h"

// Throws ToolError, naming the lowest (or, above fs/4, the highest) usable
// frequency, unless every filter stage is usable at `sampleRate`. Returns
// the warnings for usable notches shallower than kNotchWarningDb, each
// with its depth. Sets the library's sample rate.
std::vector<std::string> checkDesigns(const std::vector<Stage>& stages,
                                      int sampleRate);

#endif  // BLOCKDSP_FILTER_DESIGN_CHECK_H
