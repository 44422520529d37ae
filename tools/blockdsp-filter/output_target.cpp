/*
 * Decides how an output path is to be written by looking at what is there already, without
 * creating or changing anything. findOutputTarget tests for standard output first, then for
 * directories, read-only files and special files; what remains is a regular or new file to be
 * replaced. openDirect serves the special files only.
 */
#include "output_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tool_error.h"

namespace {

constexpr int kMaxLinks = 40;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// `path` with the symbolic links of its last component followed, also when
// the final target does not exist yet (it is then created).
std::string followLinks(std::string path) {
  // The limit on hops turns a cycle of links into an error instead of an endless loop.
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return path;
    }
    // Some file systems report a size of 0 for a link, so there is room to spare. A result that
    // fills the buffer may have been cut off and is refused.
    std::vector<char> buffer(static_cast<std::size_t>(status.st_size) + 256);
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
      throw ToolError("cannot follow the link " + quoted(path) + ": " +
                      std::strerror(errno));
    }
    const std::string target(buffer.data(), static_cast<std::size_t>(length));
    const std::string::size_type slash = path.find_last_of('/');
    // A relative target counts from the link's own directory: "a/b" pointing to "../c" becomes
    // "a/../c".
    path = target[0] == '/' || slash == std::string::npos
               ? target
               : path.substr(0, slash + 1) + target;
  }
  throw ToolError("cannot follow the link " + quoted(path) +
                  ": too many levels of links");
}

bool mayWrite(const std::string& path, const struct stat& status) {
  // Root passes every permission check, so its rule is the mode bits.
  if (geteuid() == 0) return (status.st_mode & 0222) != 0;
  // AT_EACCESS checks the effective user, as open does; the default would be the real one.
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Renaming over a file needs write permission on its directory only, so without this test a
// read-only file would be replaced.
void refuseReadOnly(const std::string& output, const std::string& path,
                    const struct stat& status) {
  if (!mayWrite(path, status)) {
    throw ToolError("will not replace " + quoted(output) +
                    ": it is read-only (it has no write permission for "
                    "this user)");
  }
}

}  // namespace

OutputTarget findOutputTarget(const std::string& output) {
  OutputTarget target;
  if (output == "-") {
    target.kind = OutputTarget::Kind::StandardOutput;
    target.path = output;
    return target;
  }
  struct stat status {};
  // stat follows links, so a dangling link fails here like a missing file, and both become a
  // Replace target with `exists` false.
  if (stat(output.c_str(), &status) == 0) {
    struct stat standardOutput {};
    // Equal device and inode mean OUT is the file standard output already has open, as with
    // /dev/stdout or a shell redirection to the same name. Replacing it by rename would leave
    // standard output on the old file.
    if (fstat(STDOUT_FILENO, &standardOutput) == 0 &&
        standardOutput.st_dev == status.st_dev &&
        standardOutput.st_ino == status.st_ino) {
      target.kind = OutputTarget::Kind::StandardOutput;
      target.path = output;
      return target;
    }
    if (S_ISDIR(status.st_mode)) {
      throw ToolError("cannot write " + quoted(output) + ": it is a directory");
    }
    refuseReadOnly(output, output, status);
    if (!S_ISREG(status.st_mode)) {
      target.kind = OutputTarget::Kind::Direct;
      target.path = output;
      target.exists = true;
      target.status = status;
      return target;
    }
    target.exists = true;
    target.status = status;
  }
  target.kind = OutputTarget::Kind::Replace;
  target.path = followLinks(output);
  return target;
}

int openDirect(const OutputTarget& target) {
  // Without O_CREAT, a target that has vanished since it was classified is an error, not a new
  // regular file. O_NOCTTY keeps a terminal from becoming the controlling one. Opening a FIFO
  // waits for a reader.
  const int descriptor = open(target.path.c_str(), O_WRONLY | O_NOCTTY);
  if (descriptor < 0) {
    throw ToolError("cannot write " + quoted(target.path) + ": " +
                    std::strerror(errno));
  }
  return descriptor;
}
