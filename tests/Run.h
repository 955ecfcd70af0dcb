// Runs a built program the way an operator's session would not: answers on
// standard input, standard output captured, and no controlling terminal
// (a new session), so the final key wait returns at once.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvadrix::test {

struct RunResult {
    std::string console;  // standard output, byte for byte
    std::string errors;   // standard error, when RunOptions::captureErrors
    int status = -1;      // exit status as a shell sees it; 128 + signal when killed
    bool timedOut = false;
};

// Where the program's standard output goes.
enum class ConsoleTarget {
    kCaptured,    // a file, read back into RunResult::console
    kClosedPipe,  // a pipe whose reading end is already closed
    kPath,        // RunOptions::consolePath, e.g. /dev/full
};

struct RunOptions {
    int timeoutSeconds = 60;                // a hang guard, not a performance limit
    std::vector<std::string> environment;   // "NAME=value", over the test's own environment
    ConsoleTarget console = ConsoleTarget::kCaptured;
    std::filesystem::path consolePath;
    bool ignoreBrokenPipe = false;          // start the program with SIGPIPE ignored
    std::vector<std::string> arguments;     // the command line after the program's name
    bool captureErrors = false;             // standard error into RunResult::errors
    long fileSizeLimit = 0;                 // bytes a file may grow to (RLIMIT_FSIZE); 0 none
    bool unprivileged = false;              // when the test runs as root, run the program as nobody
    int processors = 0;                     // the program may run on this many of the test's processors; 0 all
    // Called once the program runs, with its process id. Until it returns the
    // answers come through a pipe that stays open, so the program waits at a
    // question once they are used up.
    std::function<void(pid_t)> whileRunning;
};

// When KVADRIX_TEST_WRAPPER is set (e.g. "valgrind --error-exitcode=99"), its
// words are put in front of the program.
RunResult runProgram(const std::filesystem::path& program, const std::filesystem::path& workDir,
                     const std::string& answers, const RunOptions& options);
RunResult runProgram(const std::filesystem::path& program, const std::filesystem::path& workDir,
                     const std::string& answers, int timeoutSeconds = 60);

// Runs `program` with `arguments` in `workDir` the same way, with `input` on
// standard input, and keeps standard error apart.
RunResult runCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& workDir, const std::string& input = "", int timeoutSeconds = 60);

// The words of KVADRIX_TEST_WRAPPER; empty when the programs run as they are.
std::vector<std::string> testWrapper();

// `text` with every character but letters and digits made '_': a test name.
std::string testName(std::string text);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The code page 866 bytes of a UTF-8 text, by the C library's own converter.
std::string cp866(const std::string& utf8);

// Every regular file under `root` (links left out), by its path relative to
// `root`, with its bytes.
std::map<std::string, std::string> regularFiles(const std::filesystem::path& root);
// The files of `after` that are new or other than in `before`.
std::map<std::string, std::string> changedFiles(const std::map<std::string, std::string>& before,
                                                const std::map<std::string, std::string>& after);

// A fresh, empty folder under the system's temporary folder (or `base`); removed with the object.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kvadrix::test
