#include "replacement_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tool_error.h"

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
  const std::string::size_type slash = target.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = directory + "." + name + ".XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  descriptor_ = mkstemp(path.data());
  if (descriptor_ < 0) {
    throw ToolError("cannot create a file beside '" + target +
                    "': " + std::strerror(errno));
  }
  temporary_ = path.data();
  // mkstemp makes the file private; give it the permissions a newly
  // created output would have.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor_, 0666 & ~mask);
}

ReplacementFile::~ReplacementFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!committed_) unlink(temporary_.c_str());
}

int ReplacementFile::releaseDescriptor() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

void ReplacementFile::commit() {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw ToolError("cannot write '" + target_ + "': " + std::strerror(errno));
  }
  committed_ = true;
}
