// Where the output goes, decided from OUT before anything is written, and
// whether the tool may write there at all.
#ifndef BLOCKDSP_FILTER_OUTPUT_TARGET_H
#define BLOCKDSP_FILTER_OUTPUT_TARGET_H

#include <sys/stat.h>

#include <string>

struct OutputTarget {
  enum class Kind {
    StandardOutput,  // "-", or OUT is the file standard output already is
    Direct,          // an existing FIFO, device or socket: written as it is
    Replace,         // a regular file, new or existing: written beside it
                     // and moved into place once complete
  };
  Kind kind = Kind::Replace;
  // The file written: OUT itself for Direct, OUT with its symbolic links
  // followed for Replace (so a link keeps pointing at the new content).
  std::string path;
  bool exists = false;    // Replace: there is a file whose identity to keep
  struct stat status {};  // that file's, when it exists
};

// Classifies OUT. Throws ToolError when OUT is a directory or a file the
// effective user may not write: one without a write permission bit for
// that user (for root, without any write bit), as a shell's `>` into a
// read-only file would fail for an ordinary user.
OutputTarget findOutputTarget(const std::string& output);

// Opens a Direct target for writing; throws ToolError on failure.
int openDirect(const OutputTarget& target);

#endif  // BLOCKDSP_FILTER_OUTPUT_TARGET_H
