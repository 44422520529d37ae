// Runs blockdsp-filter as a child process and collects what it printed.
#ifndef BLOCKDSP_FILTER_TESTS_RUN_TOOL_H
#define BLOCKDSP_FILTER_TESTS_RUN_TOOL_H

#include <sys/types.h>

#include <string>
#include <vector>

struct ToolResult {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  // A command line the tool runs under (such as a change of user).
  std::vector<std::string> prefix;
  // The program run instead of the built tool, and the folder it loads the
  // library from (LD_LIBRARY_PATH); both empty for the built tool.
  std::string program;
  std::string libraryPath;
  // Fed to standard input through a pipe when `feedInput` is set.
  bool feedInput = false;
  std::string input;
  // Standard output is a pipe instead of a regular file.
  bool outputToPipe = false;
};

// The uid and gid of the ordinary user "nobody".
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Makes `options` run the tool as nobody, for checks that root's permission
// to do anything would defeat. Returns false where that is impossible (not
// root, or no setpriv). Nobody runs a copy of the tool and of the library
// in a folder of the temporary directory that every user may enter, since
// the build tree may lie where nobody cannot reach (in a 0700 folder such
// as root's home or one made by mktemp -d).
bool runAsNobody(RunOptions& options);

// Runs the tool with `args` (argv[1] on) in `directory`.
ToolResult runTool(const std::vector<std::string>& args,
                   const std::string& directory,
                   const RunOptions& options = RunOptions{});

// The tool started in `directory` and left running, for a test that acts
// on it meanwhile; standard output and error go to files as with runTool.
class RunningTool {
 public:
  RunningTool(const std::vector<std::string>& args,
              const std::string& directory);
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the tool to end and collects what it printed.
  ToolResult wait();

 private:
  std::string directory_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

#endif  // BLOCKDSP_FILTER_TESTS_RUN_TOOL_H
