// blockdsp-filter: filters a mono or stereo sound file with the library's
// Butterworth filters. See usage() in options.cpp for the command line.
#include <cstdio>
#include <exception>

#include "filter_file.h"
#include "options.h"
#include "tool_error.h"

int main(int argc, char** argv) {
  try {
    const Options options = parseOptions(argc, argv);
    if (options.help) {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("blockdsp-filter %s\n", BLOCKDSP_FILTER_VERSION);
      return 0;
    }
    filterFile(options);
    return 0;
  } catch (const ToolError& error) {
    std::fprintf(stderr, "blockdsp-filter: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "blockdsp-filter: unexpected failure: %s\n",
                 error.what());
  }
  return 1;
}
