// Runs blockdsp-filter as a child process and collects what it printed.
#ifndef BLOCKDSP_FILTER_TESTS_RUN_TOOL_H
#define BLOCKDSP_FILTER_TESTS_RUN_TOOL_H

#include <string>
#include <vector>

struct ToolResult {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// Runs the tool with `args` (argv[1] on) in `directory`.
ToolResult runTool(const std::vector<std::string>& args,
                   const std::string& directory);

#endif  // BLOCKDSP_FILTER_TESTS_RUN_TOOL_H
