// Every kind of OUT: a new or existing regular file (its permissions,
// owner and group kept), a symbolic link (its target written, the link
// kept), a hard link (every name shows the new content), a FIFO and a
// device (written as they are, never replaced), and standard output as
// "-" or as a path that names it. Each output is compared bit for bit with
// the same run into a new regular file; the refused kinds change nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "direct_chain.h"
#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

struct Stat {
  bool exists = false;
  struct stat st {};
};

// Uses lstat, so a symbolic link is reported as itself and not as its target. If the path can't be
// read, st stays all zero and the S_ISREG, S_ISLNK and similar tests on its mode are false.
Stat lstatOf(const std::string& path) {
  Stat s;
  s.exists = lstat(path.c_str(), &s.st) == 0;
  return s;
}

// Writes the input and a shorter, different sound as old.wav. Cases that need an existing output
// rename old.wav into place; since its samples differ from the expected ones, an output left
// unwritten can't pass the comparison.
void writeInput(const ScratchDir& dir) {
  Sound in;
  in.samples = noise(3000, 0.5f, 21);
  writeSound(dir / "in.wav", in);
  Sound earlier;
  earlier.samples = noise(100, 0.5f, 22);
  writeSound(dir / "old.wav", earlier);
}

// The reference run and the tested run both take their filter from here, so they differ just in
// the output and its format options.
const std::vector<std::string> kFilter{"--lowpass", "3000"};

// Puts the two files first, then the filter, then the extra options: line("-", {"--type", "au"})
// gives in.wav - --lowpass 3000 --type au.
std::vector<std::string> line(const std::string& out,
                              const std::vector<std::string>& extra) {
  std::vector<std::string> args{"in.wav", out};
  args.insert(args.end(), kFilter.begin(), kFilter.end());
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// What the same run writes into a new regular file named `name`.
std::vector<float> reference(const ScratchDir& dir, const std::string& name) {
  const ToolResult result = runTool(line(name, {}), dir.path());
  // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
  // function that returns samples.
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<float> samples = readSound(dir / name).samples;
  // Removed again so that the name does not turn up in the directory listings the tests compare.
  unlink((dir / name).c_str());
  return samples;
}

// Gives captured bytes a file to be read from, since readSound takes a path. The file is deleted
// before returning because the test lists the directory after the check has run.
std::vector<float> decode(const ScratchDir& dir, const std::string& bytes,
                          const std::string& extension) {
  const std::string path = dir / ("decoded." + extension);
  writeBytes(path, bytes);
  const std::vector<float> samples = readSound(path).samples;
  unlink(path.c_str());
  return samples;
}

// One kind of output, described by a pair of functions: prepare sets it up before the run, and
// check looks at what became of it and returns the samples for the comparison.
struct OutCase {
  const char* name;
  // Set where the preparation gives a file to another user or makes a device node, which an
  // ordinary user may not do.
  bool rootOnly;
  // Prepares OUT in the directory and returns the run's command line.
  std::function<std::vector<std::string>(const ScratchDir&)> prepare;
  // Copied into the run's options. In the table below it is true for au and false for wav, because
  // a wav header is completed by seeking back, which a pipe does not allow.
  bool outputToPipe;
  // Reads back what was written (the bytes of standard output are given)
  // and checks OUT kept its kind; returns the samples written.
  std::function<std::vector<float>(const ScratchDir&, const std::string&)>
      check;
  // Also the format that the tested run writes. Both sides then go through the same sample
  // encoding, and any loss in it is equal on both.
  const char* format;  // extension of the reference file
};

std::ostream& operator<<(std::ostream& os, const OutCase& c) {
  return os << c.name;
}

class OutputKindTest : public ::testing::TestWithParam<OutCase> {};

// The order matters: the reference is made and removed first, prepare then builds the output, and
// the listing taken after it is the state the directory must return to. The check runs before the
// last listing, so whatever files it makes it must delete.
TEST_P(OutputKindTest, WritesTheSameSamplesAndKeepsWhatOutIs) {
  const OutCase& c = GetParam();
  if (c.rootOnly && geteuid() != 0) GTEST_SKIP() << "needs root";
  ScratchDir dir;
  writeInput(dir);
  const std::vector<float> expected =
      reference(dir, std::string("ref.") + c.format);
  RunOptions options;
  options.outputToPipe = c.outputToPipe;
  const std::vector<std::string> args = c.prepare(dir);
  const std::set<std::string> prepared = dir.entries();
  // A fixed mask makes the mode of a new file predictable: 0666 without 022 is 0644, as the
  // NewFile case expects. It is restored before the first ASSERT, so an early return can't leave
  // it changed for later tests.
  const mode_t umaskBefore = umask(022);  // inherited by the tool
  const ToolResult result = runTool(args, dir.path(), options);
  umask(umaskBefore);
  // Stops here on failure, as the check would otherwise try to read an output that may not be
  // there.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<float> written = c.check(dir, result.out);
  EXPECT_EQ(bits(written), bits(expected));
  // No temporary file left, and no name created but the new OUT's.
  std::set<std::string> after = dir.entries();
  // A new out.wav is allowed just where prepare did not make one. Where it did, the name stays in
  // the set and so must still exist.
  if (prepared.count("out.wav") == 0) after.erase("out.wav");
  after.erase("made.wav");  // the file a dangling link names
  EXPECT_EQ(after, prepared);
}

const OutCase kOutCases[] = {
    {"NewFile", false, [](const ScratchDir&) { return line("out.wav", {}); },
     false,
     [](const ScratchDir& dir, const std::string&) {
       const Stat s = lstatOf(dir / "out.wav");
       EXPECT_TRUE(S_ISREG(s.st.st_mode));
       // The usual mode of a newly created file. A temporary file made with private permissions,
       // such as 0600, and renamed into place would fail here.
       EXPECT_EQ(s.st.st_mode & 07777, 0644u);
       return readSound(dir / "out.wav").samples;
     },
     "wav"},
    {"ExistingKeepsModeOwnerGroup", true,
     [](const ScratchDir& dir) {
       // The renamed file becomes the existing output. Its mode 0640 differs from the 0644 of a
       // new file and its owner from the root user running the tool, so a plain replacement would
       // show in the checks.
       rename((dir / "old.wav").c_str(), (dir / "out.wav").c_str());
       EXPECT_EQ(chmod((dir / "out.wav").c_str(), 0640), 0);
       EXPECT_EQ(chown((dir / "out.wav").c_str(), kNobody, kNogroup), 0);
       return line("out.wav", {});
     },
     false,
     [](const ScratchDir& dir, const std::string&) {
       const Stat s = lstatOf(dir / "out.wav");
       EXPECT_TRUE(S_ISREG(s.st.st_mode));
       EXPECT_EQ(s.st.st_mode & 07777, 0640u);
       EXPECT_EQ(s.st.st_uid, kNobody);
       EXPECT_EQ(s.st.st_gid, kNogroup);
       return readSound(dir / "out.wav").samples;
     },
     "wav"},
    {"ExistingKeepsMode", false,
     [](const ScratchDir& dir) {
       rename((dir / "old.wav").c_str(), (dir / "out.wav").c_str());
       // The mode 0604 is not one that the mask of 022 would give a new file, so finding it
       // afterwards means that it was carried over. Unlike the case before, this needs no root.
       EXPECT_EQ(chmod((dir / "out.wav").c_str(), 0604), 0);
       return line("out.wav", {});
     },
     false,
     [](const ScratchDir& dir, const std::string&) {
       const Stat s = lstatOf(dir / "out.wav");
       EXPECT_EQ(s.st.st_mode & 07777, 0604u);
       EXPECT_EQ(s.st.st_uid, geteuid());
       return readSound(dir / "out.wav").samples;
     },
     "wav"},
    {"SymbolicLink", false,
     [](const ScratchDir& dir) {
       // The target lies in another directory than the link, so the tool has to resolve the
       // relative path from where the link is and not just take its last name.
       mkdir((dir / "data").c_str(), 0777);
       rename((dir / "old.wav").c_str(), (dir / "data/target.wav").c_str());
       EXPECT_EQ(symlink("data/target.wav", (dir / "link.wav").c_str()), 0);
       return line("link.wav", {});
     },
     false,
     [](const ScratchDir& dir, const std::string&) {
       EXPECT_TRUE(S_ISLNK(lstatOf(dir / "link.wav").st.st_mode));
       // readlink writes no terminating zero. The array starts zeroed and one byte fewer than its
       // size is offered, so the text is terminated at any length.
       char target[64] = {};
       EXPECT_GT(readlink((dir / "link.wav").c_str(), target, 63), 0);
       EXPECT_STREQ(target, "data/target.wav");
       EXPECT_TRUE(S_ISREG(lstatOf(dir / "data/target.wav").st.st_mode));
       // A temporary file left beside the target would lie in data, so that directory gets a
       // listing of its own.
       EXPECT_EQ(dir.entries("data"), std::set<std::string>{"target.wav"});
       return readSound(dir / "data/target.wav").samples;
     },
     "wav"},
    {"DanglingLink", false,
     [](const ScratchDir& dir) {
       // The link names a file that does not exist yet. The run has to create made.wav and leave
       // the link in place, not put a regular file where the link was.
       EXPECT_EQ(symlink("made.wav", (dir / "link.wav").c_str()), 0);
       return line("link.wav", {});
     },
     false,
     [](const ScratchDir& dir, const std::string&) {
       EXPECT_TRUE(S_ISLNK(lstatOf(dir / "link.wav").st.st_mode));
       EXPECT_TRUE(S_ISREG(lstatOf(dir / "made.wav").st.st_mode));
       return readSound(dir / "made.wav").samples;
     },
     "wav"},
    {"HardLink", false,
     [](const ScratchDir& dir) {
       rename((dir / "old.wav").c_str(), (dir / "out.wav").c_str());
       EXPECT_EQ(link((dir / "out.wav").c_str(), (dir / "other.wav").c_str()),
                 0);
       return line("out.wav", {});
     },
     false,
     [](const ScratchDir& dir, const std::string&) {
       const Stat out = lstatOf(dir / "out.wav");
       const Stat other = lstatOf(dir / "other.wav");
       // Renaming a finished temporary file over out.wav would give it a new inode and leave
       // other.wav with the old sound and a link count of 1. The same inode and a count of 2 show
       // that the content was written into the existing file.
       EXPECT_EQ(out.st.st_ino, other.st.st_ino);
       EXPECT_EQ(out.st.st_nlink, 2u);
       EXPECT_EQ(fileBytes(dir / "out.wav"), fileBytes(dir / "other.wav"));
       // Read through the name the tool was not given, to show that the new sound reaches both.
       return readSound(dir / "other.wav").samples;
     },
     "wav"},
    {"CharacterDevice", true,
     [](const ScratchDir& dir) {
       // A copy of the null device: it takes any format and keeps nothing.
       EXPECT_EQ(
           mknod((dir / "null.wav").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       return line("null.wav", {});
     },
     false,
     [](const ScratchDir& dir, const std::string&) {
       // This is what the case really tests: the node must still be a device and not a regular
       // file renamed over it. The samples returned come from a second reference run, so their
       // comparison says nothing about the device.
       EXPECT_TRUE(S_ISCHR(lstatOf(dir / "null.wav").st.st_mode));
       // Nothing to read back from it: the reference stands in.
       return reference(dir, "ref.wav");
     },
     "wav"},
    {"DashToPipe", false,
     [](const ScratchDir&) {
       // The name - has no extension, so --type gives the format; without it the input's wav would
       // be used, which a pipe can't take.
       return line("-", {"--type", "au"});
     },
     true,
     [](const ScratchDir& dir, const std::string& out) {
       return decode(dir, out, "au");
     },
     "au"},
    {"DashToFile", false,
     [](const ScratchDir&) {
       // The same name with standard output going to a file, where wav is accepted.
       return line("-", {"--type", "wav"});
     },
     false,
     [](const ScratchDir& dir, const std::string& out) {
       return decode(dir, out, "wav");
     },
     "wav"},
    // Standard output named by a path: a regular file takes IN's format.
    {"DevStdoutToFile", false,
     [](const ScratchDir&) { return line("/dev/stdout", {}); }, false,
     [](const ScratchDir& dir, const std::string& out) {
       // The path is a link outside the scratch directory. A tool run as root could replace it
       // with a regular file, so the test makes sure it is still a link.
       EXPECT_TRUE(S_ISLNK(lstatOf("/dev/stdout").st.st_mode));
       return decode(dir, out, "wav");
     },
     "wav"},
    {"DevStdoutToPipe", false,
     [](const ScratchDir&) {
       return line("/dev/stdout", {"--type", "au"});
     },
     true,
     [](const ScratchDir& dir, const std::string& out) {
       return decode(dir, out, "au");
     },
     "au"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, OutputKindTest,
                         ::testing::ValuesIn(kOutCases), [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A FIFO is written as a stream for the reader at its other end.
TEST(OutputKind, FifoIsWrittenForItsReader) {
  ScratchDir dir;
  writeInput(dir);
  const std::vector<float> expected = reference(dir, "ref.au");
  ASSERT_EQ(mkfifo((dir / "pipe.au").c_str(), 0666), 0);
  std::string received;
  // Opening a FIFO for writing waits until someone opens it for reading, and runTool returns after
  // the tool has ended. The reading therefore has to go on in a thread of its own, started before
  // the run.
  std::thread reader([&] {
    const int fd = open((dir / "pipe.au").c_str(), O_RDONLY);
    char buffer[4096];
    ssize_t n;
    // read returns 0 once the writing end is closed and the buffer is drained, which ends the
    // loop. A call may return fewer bytes than asked for, so just n of them are appended.
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
  });
  const ToolResult result = runTool(line("pipe.au", {}), dir.path());
  // Joined before received is used, so that the thread has finished writing to it, and before the
  // ASSERT, since leaving the test with a thread still joinable would end the whole program.
  reader.join();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(S_ISFIFO(lstatOf(dir / "pipe.au").st.st_mode));
  EXPECT_EQ(bits(decode(dir, received, "au")), bits(expected));
  // The reference and the decoded copy are deleted by their helpers, so any further name here
  // would come from the tool.
  EXPECT_EQ(dir.entries(),
            (std::set<std::string>{"in.wav", "old.wav", "pipe.au"}));
}

// Refused outputs: one line on stderr, exit status 1, every file as it was.
struct RefusedOutCase {
  // Has no check function, unlike the accepted kinds: one comparison of the whole directory serves
  // each of these cases.
  const char* name;
  bool asNobody;  // run as an ordinary user (needs root to switch to it)
  std::function<std::vector<std::string>(const ScratchDir&)> prepare;
  bool outputToPipe;
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const RefusedOutCase& c) {
  return os << c.name;
}

class RefusedOutputTest : public ::testing::TestWithParam<RefusedOutCase> {};

// Records the mode of each entry beside its content, so a changed permission or a link turned into
// a file counts as a change. A read-only regular file gives 33060, which is octal 100444, then a
// colon and its bytes. Other kinds give the mode alone: opening a FIFO to read it would wait for a
// writer.
std::map<std::string, std::string> snapshot(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.entries()) {
    const Stat s = lstatOf(dir / name);
    files[name] = std::to_string(s.st.st_mode) + ":" +
                  (S_ISREG(s.st.st_mode) ? fileBytes(dir / name) : "");
  }
  return files;
}

TEST_P(RefusedOutputTest, ChangesNothing) {
  const RefusedOutCase& c = GetParam();
  RunOptions options;
  options.outputToPipe = c.outputToPipe;
  // The switch is needed because root may write to read-only files and would not meet the same
  // obstacles as an ordinary user.
  if (c.asNobody && !runAsNobody(options)) {
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  }
  ScratchDir dir;
  writeInput(dir);
  const std::vector<std::string> args = c.prepare(dir);
  if (c.asNobody) {
    // The other user must be able to create and rename files here; otherwise the run could fail
    // for the directory's sake and not for the output's.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    for (const std::string& name : dir.entries()) {
      // lchown changes a link itself and does not follow it. With the files owned by the user who
      // runs the tool, ownership can't be the ground for the refusal, which leaves the mode.
      ASSERT_EQ(lchown((dir / name).c_str(), kNobody, kNogroup), 0);
    }
  }
  // Taken after the changes of mode and owner above, so that just the tool's own effects can
  // differ.
  const auto before = snapshot(dir);
  const ToolResult result = runTool(args, dir.path(), options);
  EXPECT_EQ(result.status, 1);
  // Holds for the pipe cases too: the refusal has to come before the first byte of a header is
  // sent.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
      << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(snapshot(dir), before);
}

// A file's own mode does not stop it from being replaced by a rename in a writable directory, nor
// root from writing to it. The refusal therefore depends on the tool looking at the mode, which
// the cases check as the current user, as an ordinary user and through a link.
std::vector<std::string> readOnlyOut(const ScratchDir& dir) {
  rename((dir / "old.wav").c_str(), (dir / "master.wav").c_str());
  EXPECT_EQ(chmod((dir / "master.wav").c_str(), 0444), 0);
  return line("master.wav", {});
}

const char kReadOnly[] = "is read-only";
const char kStreams[] = "libsndfile streams only";

const RefusedOutCase kRefusedOutCases[] = {
    {"ReadOnly", false, readOnlyOut, false, kReadOnly},
    {"ReadOnlyAsOrdinaryUser", true, readOnlyOut, false, kReadOnly},
    {"ReadOnlyThroughLink", false,
     [](const ScratchDir& dir) {
       // Called for its effect on master.wav; the command line it returns is dropped, as the run
       // is to name the link.
       readOnlyOut(dir);
       EXPECT_EQ(symlink("master.wav", (dir / "link.wav").c_str()), 0);
       return line("link.wav", {});
     },
     false, kReadOnly},
    // Refused before it is opened: no reader is waiting at its other end.
    {"FifoOfUnstreamableFormat", false,
     [](const ScratchDir& dir) {
       // The same kind of output as in the au test above, but with a format that can't be
       // streamed. Should the tool open the FIFO for writing first, it would wait for a reader and
       // the test would hang.
       EXPECT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0666), 0);
       return line("pipe.wav", {});
     },
     false, kStreams},
    {"DashToPipeInInputFormat", false,
     [](const ScratchDir&) { return line("-", {}); }, true, kStreams},
    {"DashToPipeAsWav", false,
     [](const ScratchDir&) {
       // Naming the format explicitly does not help: wav, flac and mp3 are refused on a pipe just
       // as the input's own format is.
       return line("-", {"--type", "wav"});
     },
     true, kStreams},
    {"DashToPipeAsFlac", false,
     [](const ScratchDir&) {
       return line("-", {"--type", "flac"});
     },
     true, kStreams},
    {"DashToPipeAsMp3", false,
     [](const ScratchDir&) {
       return line("-", {"--type", "mp3"});
     },
     true, kStreams},
    {"DashUnknownType", false,
     [](const ScratchDir&) {
       // Standard output is a pipe here as well, yet the message must be about the unknown name,
       // so the format is looked up before the question of streaming arises.
       return line("-", {"--type", "xyz"});
     },
     true, "'xyz' names no format libsndfile writes"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, RefusedOutputTest,
                         ::testing::ValuesIn(kRefusedOutCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
