// An interrupted run (SIGINT, SIGTERM, SIGHUP) removes its temporary file,
// leaves an existing OUT as it was and exits with status 128 + the signal.
// The input comes through a FIFO that the test stops feeding half way, so
// the signal arrives while the tool is in the middle of writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "run_tool.h"
#include "scratch_dir.h"
#include "sound_files.h"

namespace {

struct SignalCase {
  const char* name;
  int signal;
  bool existingOut;
};

std::ostream& operator<<(std::ostream& os, const SignalCase& c) {
  return os << c.name;
}

// Whether the tool's temporary file beside out.wav exists and has data.
bool temporaryWritten(const ScratchDir& dir) {
  for (const std::string& name : dir.entries()) {
    struct stat status {};
    if (name.rfind(".out.wav.", 0) == 0 &&
        stat((dir / name).c_str(), &status) == 0 && status.st_size > 0) {
      return true;
    }
  }
  return false;
}

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, RemovesTheTemporaryFileAndExitsWith128PlusTheSignal) {
  const SignalCase& c = GetParam();
  ScratchDir dir;
  Sound whole;
  whole.samples = noise(480000, 0.5f, 31);
  writeSound(dir / "whole.wav", whole);
  const std::string bytes = fileBytes(dir / "whole.wav");
  ASSERT_EQ(unlink((dir / "whole.wav").c_str()), 0);
  std::set<std::string> expected{"in.wav"};
  std::string earlier;
  if (c.existingOut) {
    Sound old;
    old.samples = noise(100, 0.5f, 32);
    writeSound(dir / "out.wav", old);
    earlier = fileBytes(dir / "out.wav");
    expected.insert("out.wav");
  }
  ASSERT_EQ(mkfifo((dir / "in.wav").c_str(), 0600), 0);

  RunningTool tool({"in.wav", "out.wav", "--lowpass", "1000"}, dir.path());
  const int fifo = open((dir / "in.wav").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  // A third of the file: the tool filters it and then waits for more.
  const std::size_t part = bytes.size() / 3;
  ASSERT_EQ(write(fifo, bytes.data(), part), static_cast<ssize_t>(part));
  for (int i = 0; i < 1000 && !temporaryWritten(dir); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(temporaryWritten(dir));
  ASSERT_EQ(kill(tool.pid(), c.signal), 0);
  const ToolResult result = tool.wait();
  close(fifo);

  EXPECT_EQ(result.status, 128 + c.signal);
  EXPECT_EQ(dir.entries(), expected);
  if (c.existingOut) {
    EXPECT_EQ(fileBytes(dir / "out.wav"), earlier);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(SignalCase{"Interrupt", SIGINT, false},
                      SignalCase{"Terminate", SIGTERM, false},
                      SignalCase{"HangUp", SIGHUP, false},
                      SignalCase{"InterruptKeepsOut", SIGINT, true},
                      SignalCase{"TerminateKeepsOut", SIGTERM, true},
                      SignalCase{"HangUpKeepsOut", SIGHUP, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
