// The one kind of failure the tool reports: a message for the user, printed
// as a single line on stderr before the tool exits with status 1.
#ifndef BLOCKDSP_FILTER_TOOL_ERROR_H
#define BLOCKDSP_FILTER_TOOL_ERROR_H

#include <stdexcept>
#include <string>

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message)
      : std::runtime_error(message) {}
};

#endif  // BLOCKDSP_FILTER_TOOL_ERROR_H
