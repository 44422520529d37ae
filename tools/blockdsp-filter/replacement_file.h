// A temporary file beside the final output, which takes the output's place
// only when committed; otherwise it is removed, leaving any existing file
// alone. An interruption by SIGINT, SIGTERM or SIGHUP removes it too.
#ifndef BLOCKDSP_FILTER_REPLACEMENT_FILE_H
#define BLOCKDSP_FILTER_REPLACEMENT_FILE_H

#include <sys/stat.h>

#include <string>

class ReplacementFile {
 public:
  // Creates the temporary file in the directory of `target`; throws
  // ToolError when that is impossible. `existing` is the status of the
  // file at `target`, or null when there is none: the new file gets its
  // permission bits, and its owner and group where the user may set them.
  ReplacementFile(const std::string& target, const struct stat* existing);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The open descriptor of the temporary file; the caller takes it over.
  int releaseDescriptor();
  // Puts the finished temporary file in the target's place: renamed over
  // it, or, when the target has other hard links, copied into it so that
  // every name shows the new content. Throws ToolError on failure.
  void commit();

 private:
  void copyIntoTarget();

  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  bool inPlace_ = false;  // the target has other names: rewrite it
  bool committed_ = false;
};

#endif  // BLOCKDSP_FILTER_REPLACEMENT_FILE_H
