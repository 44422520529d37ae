// A fresh directory for one test, removed with everything in it afterwards.
#ifndef BLOCKDSP_FILTER_TESTS_SCRATCH_DIR_H
#define BLOCKDSP_FILTER_TESTS_SCRATCH_DIR_H

#include <set>
#include <string>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }
  // The names of the entries in the directory (temporary files included).
  std::set<std::string> entries() const;
  // The same for a subdirectory.
  std::set<std::string> entries(const std::string& subdirectory) const;

 private:
  std::string path_;
};

#endif  // BLOCKDSP_FILTER_TESTS_SCRATCH_DIR_H
