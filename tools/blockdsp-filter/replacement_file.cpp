/*
 * Builds the output in a temporary file beside the target and puts it in place on commit. The
 * constructor creates the file, arms its removal on interruption and sets owner and mode;
 * releaseDescriptor hands the open descriptor over. commit renames the file, or copies its content
 * when the target has several hard links. Until committed_ is set, the destructor unlinks the
 * temporary file, so an exception on the way leaves none behind.
 */
#include "replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interrupt_cleanup.h"
#include "tool_error.h"

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Writes all of `size` bytes, retrying short writes.
bool writeAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target,
                                 const struct stat* existing)
    : target_(target) {
  // The temporary file shares the target's directory because rename cannot cross file systems:
  // "music/take.wav" gets "music/.take.wav.XXXXXX".
  const std::string::size_type slash = target.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = directory + "." + name + ".XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a modifiable, terminated buffer.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  {
    // No interruption between creating the file and arming its removal.
    InterruptBlocker blocked;
    descriptor_ = mkstemp(path.data());
    if (descriptor_ >= 0) removeOnInterrupt(path.data());
  }
  if (descriptor_ < 0) {
    throw ToolError("cannot create a file beside " + quoted(target) + ": " +
                    std::strerror(errno));
  }
  temporary_ = path.data();
  if (existing != nullptr) {
    // Ownership first: changing it may clear the set-id bits.
    if (fchown(descriptor_, existing->st_uid, existing->st_gid) != 0) {
      // An ordinary user may still give it the file's group.
      if (fchown(descriptor_, static_cast<uid_t>(-1), existing->st_gid) != 0) {
        // Not permitted: the new file keeps the user's own group.
      }
    }
    fchmod(descriptor_, existing->st_mode & 07777);
    // A rename would move only this one name to the new content and leave the other links on the
    // old.
    inPlace_ = existing->st_nlink > 1;
  } else {
    // mkstemp makes the file private; give it the permissions a newly
    // created output would have.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    umask(mask);
    fchmod(descriptor_, 0666 & ~mask);
  }
}

ReplacementFile::~ReplacementFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!committed_) {
    InterruptBlocker blocked;
    unlink(temporary_.c_str());
    keepOnInterrupt();
  }
}

// The caller owns the descriptor from here on and must close it; the destructor then skips its own
// close.
int ReplacementFile::releaseDescriptor() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

// Call this once all data has reached the file, since the in-place copy reads it back by name.
// Signals wait throughout, so none can fall between the rename and the disarming, or cut the copy
// short.
void ReplacementFile::commit() {
  InterruptBlocker blocked;
  if (inPlace_) {
    copyIntoTarget();
    return;
  }
  // rename swaps the content in one step. On failure the old target is untouched and the
  // destructor removes the temporary file.
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw ToolError("cannot write " + quoted(target_) + ": " +
                    std::strerror(errno));
  }
  committed_ = true;
  keepOnInterrupt();
}

void ReplacementFile::copyIntoTarget() {
  const int from = open(temporary_.c_str(), O_RDONLY);
  if (from < 0) {
    throw ToolError("cannot read back " + quoted(temporary_) + ": " +
                    std::strerror(errno));
  }
  // O_TRUNC destroys the old content, so the source is opened first: if that fails, the target is
  // still whole. Writing into the existing file keeps its inode, and so all its links.
  const int to = open(target_.c_str(), O_WRONLY | O_TRUNC);
  if (to < 0) {
    const int error = errno;
    close(from);
    throw ToolError("cannot write " + quoted(target_) + ": " +
                    std::strerror(error));
  }
  std::vector<char> buffer(1 << 16);
  bool copied = true;
  int error = 0;
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) {
        copied = false;
        error = errno;
      }
      break;
    }
    if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got))) {
      copied = false;
      error = errno;
      break;
    }
  }
  close(from);
  // close can report a delayed write error, so it counts as part of the copy. An earlier error is
  // kept, being the first cause.
  if (close(to) != 0 && copied) {
    copied = false;
    error = errno;
  }
  if (!copied) {
    // The old content is gone already: keep the only complete copy.
    committed_ = true;
    keepOnInterrupt();
    throw ToolError("cannot rewrite " + quoted(target_) + " in place (" +
                    std::strerror(error) + "); the complete output is in " +
                    quoted(temporary_));
  }
  unlink(temporary_.c_str());
  committed_ = true;
  keepOnInterrupt();
}
