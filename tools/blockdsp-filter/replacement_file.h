// A temporary file beside the final output, which replaces the output only
// when committed; otherwise it is removed, leaving any existing file alone.
#ifndef BLOCKDSP_FILTER_REPLACEMENT_FILE_H
#define BLOCKDSP_FILTER_REPLACEMENT_FILE_H

#include <string>

class ReplacementFile {
 public:
  // Creates the temporary file in the directory of `target`; throws
  // ToolError when that is impossible.
  explicit ReplacementFile(const std::string& target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The open descriptor of the temporary file; the caller takes it over.
  int releaseDescriptor();
  // Renames the temporary file to the target; throws ToolError on failure.
  void commit();

 private:
  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  bool committed_ = false;
};

#endif  // BLOCKDSP_FILTER_REPLACEMENT_FILE_H
