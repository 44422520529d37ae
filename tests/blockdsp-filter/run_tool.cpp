/*
 * Forks a child that runs the tool in a given directory and turns its end into an exit status plus
 * the text of both output streams. Standard error goes to a file beside that directory, and
 * standard output goes to another one or to a pipe. The blocking run feeds and drains its pipes
 * before it reaps the child, while the background run leaves reaping to its wait or destructor.
 * Both share the same child setup and the same collecting step.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened yields an empty string, which is what happens for standard output
// when it went to a pipe.
std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The captured streams live outside the directory the tool works in, so
// that they never show up among the files a test expects there.
std::string outPath(const std::string& directory) {
  return directory + ".stdout";
}
std::string errPath(const std::string& directory) {
  return directory + ".stderr";
}

// In the child: sets up the streams and runs the tool; never returns.
[[noreturn]] void execTool(const std::vector<std::string>& args,
                           const std::string& directory,
                           const RunOptions& options, int inputPipe,
                           int outputPipe) {
  std::vector<std::string> line(options.prefix);
  line.push_back(options.program.empty() ? std::string(BLOCKDSP_FILTER_PATH)
                                         : options.program);
  line.insert(line.end(), args.begin(), args.end());
  // These pointers refer to the strings in `line`, so it must be complete before this loop and
  // stay unchanged until execvp.
  std::vector<char*> argv;
  for (std::string& arg : line) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Both files are opened before the chdir, so a relative `directory` still resolves against the
  // parent's working directory.
  const int out = outputPipe >= 0 ? outputPipe
                                  : open(outPath(directory).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err =
      open(errPath(directory).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // _exit skips the static destructors inherited from the test program; a plain exit could delete
  // the shared copy that the parent still uses.
  if (out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
  if (!options.libraryPath.empty()) {
    setenv("LD_LIBRARY_PATH", options.libraryPath.c_str(), 1);
  }
  if (inputPipe >= 0) dup2(inputPipe, 0);
  dup2(out, 1);
  dup2(err, 2);
  execvp(argv[0], argv.data());
  _exit(127);
}

ToolResult collect(pid_t child, const std::string& directory) {
  ToolResult result;
  int status = 0;
  // A failed fork (-1) or a death by signal leaves the status at -1; an exit with 130 gives 130.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.out = slurp(outPath(directory));
  result.err = slurp(errPath(directory));
  unlink(outPath(directory).c_str());
  unlink(errPath(directory).c_str());
  return result;
}

// The tool, and the shared library when it links one, copied into a fresh
// folder of the temporary directory that every user may enter and read;
// removed when the test program ends.
class SharedCopy {
 public:
  SharedCopy() {
    namespace fs = std::filesystem;
    // mkdtemp replaces the XXXXXX in place, hence the writable, null-terminated buffer.
    const std::string pattern =
        (fs::temp_directory_path() / "blockdsp-filter-tool-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
      throw std::runtime_error("cannot create a folder for the tool's copy");
    }
    folder_ = name.data();
    const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    // mkdtemp creates the folder with mode 0700, which would keep other users out; this makes it
    // 0755.
    fs::permissions(folder_, everyone);
    program_ = folder_ + "/blockdsp-filter";
    fs::copy_file(BLOCKDSP_FILTER_PATH, program_);
    fs::permissions(program_, everyone);
#ifdef BLOCKDSP_FILTER_LIBRARY
    // Under the name the tool asks the loader for (its SONAME).
    const std::string library = folder_ + "/" + BLOCKDSP_FILTER_LIBRARY_SONAME;
    fs::copy_file(BLOCKDSP_FILTER_LIBRARY, library);
    fs::permissions(library, everyone);
#endif
  }
  ~SharedCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  SharedCopy(const SharedCopy&) = delete;
  SharedCopy& operator=(const SharedCopy&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& program() const { return program_; }

 private:
  std::string folder_;
  std::string program_;
};

}  // namespace

bool runAsNobody(RunOptions& options) {
  const char setpriv[] = "/usr/bin/setpriv";
  if (geteuid() != 0 || access(setpriv, X_OK) != 0) return false;
  // Built on the first call that gets this far and reused by later ones. A false return above
  // leaves `options` untouched.
  static const SharedCopy copy;
  options.program = copy.program();
  options.libraryPath = copy.folder();
  options.prefix = {setpriv, "--reuid=" + std::to_string(kNobody),
                    "--regid=" + std::to_string(kNogroup), "--clear-groups"};
  return true;
}

ToolResult runTool(const std::vector<std::string>& args,
                   const std::string& directory, const RunOptions& options) {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (options.feedInput && pipe(input) != 0) return ToolResult{};
  if (options.outputToPipe && pipe(output) != 0) return ToolResult{};
  const pid_t child = fork();
  if (child == 0) {
    // If the child kept its own write end, its standard input would never reach end of file.
    if (input[1] >= 0) close(input[1]);
    if (output[0] >= 0) close(output[0]);
    execTool(args, directory, options, input[0], output[1]);
  }
  // With the parent's copies closed, a write fails once the tool stops reading, and the read loop
  // ends once the tool closes its output.
  if (input[0] >= 0) close(input[0]);
  if (output[1] >= 0) close(output[1]);
  // The tool may stop reading early: writing on must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  // Feeding runs in its own thread because a tool blocked on a full output pipe would stop
  // reading, and a single thread would then hang in write.
  std::thread feeder([&] {
    if (input[1] < 0) return;
    std::size_t done = 0;
    while (done < options.input.size()) {
      const ssize_t n = write(input[1], options.input.data() + done,
                              options.input.size() - done);
      if (n <= 0) break;
      // A write may take only part of the data, so the next one resumes at `done`.
      done += static_cast<std::size_t>(n);
    }
    close(input[1]);
  });
  std::string piped;
  if (output[0] >= 0) {
    char buffer[1 << 14];
    ssize_t n;
    while ((n = read(output[0], buffer, sizeof buffer)) > 0) {
      piped.append(buffer, static_cast<std::size_t>(n));
    }
    close(output[0]);
  }
  feeder.join();
  ToolResult result = collect(child, directory);
  if (options.outputToPipe) result.out = piped;
  return result;
}

RunningTool::RunningTool(const std::vector<std::string>& args,
                         const std::string& directory)
    : directory_(directory) {
  pid_ = fork();
  if (pid_ == 0) execTool(args, directory, RunOptions{}, -1, -1);
}

RunningTool::~RunningTool() {
  if (!waited_ && pid_ > 0) {
    // Killing comes first, as waiting for a tool that is still running could block; the wait then
    // reaps it and removes its stream files.
    kill(pid_, SIGKILL);
    wait();
  }
}

ToolResult RunningTool::wait() {
  // Tells the destructor that the pid has been reaped and could by then belong to another process.
  waited_ = true;
  return collect(pid_, directory_);
}
