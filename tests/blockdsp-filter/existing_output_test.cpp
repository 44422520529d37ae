// An existing OUT of one name: it is written beside and moved into place,
// so that a program still reading the old file keeps reading the old
// content (and a failure mid-write would leave it whole); and root may
// replace a file that any write bit allows, not only the owner's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

const std::vector<std::string> kLine{"in.wav", "out.wav", "--lowpass", "3000"};

void writeFiles(const ScratchDir& dir) {
  Sound in;
  in.samples = noise(3000, 0.5f, 31);
  writeSound(dir / "in.wav", in);
  Sound old;
  old.samples = noise(100, 0.5f, 32);
  writeSound(dir / "out.wav", old);
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The bytes an open descriptor reads from the start of its file.
std::string readAll(int fd) {
  std::string bytes;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return bytes;
}

TEST(ExistingOutput, OneNameIsReplacedBesideNotRewritten) {
  ScratchDir dir;
  writeFiles(dir);
  const std::string oldBytes = fileBytes(dir / "out.wav");
  const struct stat before = statOf(dir / "out.wav");
  ASSERT_EQ(before.st_nlink, 1u);
  const int reader = open((dir / "out.wav").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);

  const ToolResult result = runTool(kLine, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  // A new file under the old name; the reader still has the old one, whole.
  const struct stat after = statOf(dir / "out.wav");
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 1u);
  EXPECT_EQ(readAll(reader), oldBytes);
  struct stat held {};
  ASSERT_EQ(fstat(reader, &held), 0);
  EXPECT_EQ(held.st_nlink, 0u) << "the old file is no longer named";
  close(reader);
  EXPECT_NE(fileBytes(dir / "out.wav"), oldBytes);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.wav", "out.wav"}));
}

// For root, a mode whose only write bit is the group's (0464) still
// allows the write, as it would to root's own write(2): the file is
// replaced and keeps its mode.
TEST(ExistingOutput, RootReplacesAFileAnyWriteBitAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  for (const mode_t mode : {0464u, 0446u, 0644u}) {
    SCOPED_TRACE(mode);
    ScratchDir dir;
    writeFiles(dir);
    const std::string oldBytes = fileBytes(dir / "out.wav");
    ASSERT_EQ(chmod((dir / "out.wav").c_str(), mode), 0);
    const ToolResult result = runTool(kLine, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(fileBytes(dir / "out.wav"), oldBytes);
    EXPECT_EQ(statOf(dir / "out.wav").st_mode & 07777, mode);
  }
}

}  // namespace
