/*
 * Runs a program in a child process and hands back what it wrote and how it ended, with file and
 * text helpers for checking the result. The shorter runProgram overload and runCommand only fill
 * in a RunOptions; the full overload does the work. It writes the answers, builds the argument and
 * environment arrays, forks, redirects the child's streams, then polls until the child ends or the
 * deadline passes. Captured output travels through files beside the work folder, which are read
 * back and removed at the end.
 */
#include "Run.h"

#include <fcntl.h>
#include <sched.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iconv.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kvadrix::test {

namespace fs = std::filesystem;

std::string testName(std::string text) {
    // The cast matters because isalnum is undefined for negative char values. Work is per byte, so
    // in the C locale a two-byte UTF-8 letter becomes two underscores.
    for (char& c : text) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string; nothing is thrown.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The code page 866 bytes of a UTF-8 text, by the C library's own converter.
std::string cp866(const std::string& utf8) {
    iconv_t converter = iconv_open("CP866", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP866 converter");
    // Code page 866 uses one byte per character, so the result never needs more room than the
    // UTF-8 input. Two Cyrillic letters take 4 bytes in and 2 out, leaving outLeft at 2, and the
    // final resize trims to 4 - 2 = 2.
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    std::size_t converted = iconv(converter, &in, &inLeft, &at, &outLeft);
    // Closed before the result is checked, so the throw below does not leak the converter.
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible: " + utf8);
    out.resize(out.size() - outLeft);
    return out;
}

std::map<std::string, std::string> regularFiles(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // is_regular_file follows links, so a link to a file would pass without the second test.
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[fs::relative(entry.path(), root).string()] = readFile(entry.path());
        }
    }
    return files;
}

std::map<std::string, std::string> changedFiles(const std::map<std::string, std::string>& before,
                                                const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> changed;
    // Only `after` is walked: a file that was deleted since `before` is not reported.
    for (const auto& [name, bytes] : after) {
        auto old = before.find(name);
        if (old == before.end() || old->second != bytes) changed[name] = bytes;
    }
    return changed;
}

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

TempDir::TempDir(const fs::path& base) {
    // mkdtemp overwrites the X characters in place, so the string must be writable and holds the
    // real folder name afterwards.
    std::string pattern = (base / "kvadrix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> testWrapper() {
    std::vector<std::string> words;
    const char* wrapper = std::getenv("KVADRIX_TEST_WRAPPER");
    if (wrapper == nullptr) return words;
    std::istringstream in(wrapper);
    // Splits on white space alone; quotes have no special meaning, so a wrapper word cannot
    // contain a space.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

namespace {

// The test's environment with `overrides` ("NAME=value") put over it.
std::vector<std::string> childEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        bool replaced = false;
        // Whole names are compared, so an override of PATH leaves a variable such as PATH_EXTRA in
        // place.
        for (const std::string& over : overrides) replaced = replaced || name(over) == name(text);
        if (!replaced) result.push_back(text);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

// The result points into the strings of `words`, which must outlive it and stay unchanged until
// exec. The closing null is the end mark exec requires.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> result;
    for (std::string& word : words) result.push_back(word.data());
    result.push_back(nullptr);
    return result;
}

// In the child: the first `count` of the processors it may run on, the rest given up.
bool keepFirstProcessors(int count) {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    // With processors 2, 3 and 6 allowed and a count of 2, this keeps 2 and 3. If fewer are
    // allowed than asked for, all of them are kept.
    for (int cpu = 0, left = count; cpu < CPU_SETSIZE && left > 0; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            --left;
        }
    }
    return sched_setaffinity(0, sizeof kept, &kept) == 0;
}

}  // namespace

RunResult runProgram(const fs::path& program, const fs::path& workDir, const std::string& answers,
                     int timeoutSeconds) {
    RunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    return runProgram(program, workDir, answers, options);
}

RunResult runProgram(const fs::path& program, const fs::path& workDir, const std::string& answers,
                     const RunOptions& options) {
    // Answers and console go through files: no pipe can fill up and stall
    // either side. Each run has its own, so runs in one folder may overlap.
    static std::atomic<int> runs{0};
    // The counter keeps names apart between runs, and the files lie next to workDir, not in it, so
    // they do not turn up in a regularFiles listing of it. For a folder `work` the first run uses
    // `work.0.answers`.
    std::string stem = workDir.filename().string() + "." + std::to_string(runs++);
    fs::path answersFile = workDir.parent_path() / (stem + ".answers");
    fs::path consoleFile = workDir.parent_path() / (stem + ".console");
    fs::path errorsFile = workDir.parent_path() / (stem + ".errors");
    writeFile(answersFile, answers);
    int answersPipe[2] = {-1, -1};
    if (options.whileRunning) {
        // Close-on-exec drops the child's own copy of the writing end; otherwise the program would
        // hold its input open itself and never see its end. The dup2 copy on standard input does
        // not inherit the flag.
        if (pipe2(answersPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        if (write(answersPipe[1], answers.data(), answers.size()) != static_cast<ssize_t>(answers.size())) {
            throw std::runtime_error("the answers did not fit the pipe");
        }
    }

    // Everything the child needs is prepared before the fork.
    std::vector<std::string> command = testWrapper();
    command.push_back(program.string());
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = pointers(command);
    std::vector<std::string> environment = childEnvironment(options.environment);
    std::vector<char*> envp = pointers(environment);
    bool captured = options.console == ConsoleTarget::kCaptured;
    fs::path consolePath = captured ? consoleFile : options.consolePath;
    int closedPipe[2] = {-1, -1};
    if (options.console == ConsoleTarget::kClosedPipe) {
        if (pipe(closedPipe) != 0) throw std::runtime_error("pipe failed");
        close(closedPipe[0]);  // no reader, ever: every write fails
    }

    // In a process with several threads the child gets only the calling one, and a lock held by
    // another, such as the allocator's, could stay locked for good. Hence the arrays built above.
    pid_t child = fork();
    if (child == 0) {
        setsid();
        // An ignored signal stays ignored across exec, so the setting reaches the program.
        if (options.ignoreBrokenPipe) signal(SIGPIPE, SIG_IGN);
        int in = options.whileRunning ? answersPipe[0] : open(answersFile.c_str(), O_RDONLY);
        // Only the capture file is created here; a path given by the caller must already exist.
        int out = options.console == ConsoleTarget::kClosedPipe
                      ? closedPipe[1]
                      : open(consolePath.c_str(), O_WRONLY | (captured ? O_CREAT | O_TRUNC : 0), 0644);
        int err = options.captureErrors ? open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : STDERR_FILENO;
        // The files are opened before chdir, so relative paths to them still resolve from the
        // test's folder. Status 126 marks a failed setup, and _exit skips the exit handlers and
        // buffered output copied from the test.
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (options.fileSizeLimit > 0) {
            rlimit limit = {rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.processors > 0 && !keepFirstProcessors(options.processors)) _exit(126);
        constexpr uid_t kNobody = 65534;
        // The order is fixed: once setuid has given up root, the groups could no longer be
        // changed. The streams are already open by now, so the program can use them even where
        // nobody could not open the files.
        if (options.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(126);
        }
        // This comes after chdir, so a relative program path containing a slash is looked up from
        // workDir.
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (closedPipe[1] >= 0) close(closedPipe[1]);
    if (options.whileRunning) {
        close(answersPipe[0]);
        options.whileRunning(child);
        // Closing the last writing end lets the program read end of input after the remaining
        // answers.
        close(answersPipe[1]);
    }

    RunResult result;
    // The clock starts only after whileRunning has returned, so time spent there does not count
    // against the timeout.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // The second wait collects the killed child and fills in status, which then gives 128
            // + 9 = 137 if SIGKILL ended it.
            waitpid(child, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (captured) {
        result.console = readFile(consoleFile);
        fs::remove(consoleFile);
    }
    if (options.captureErrors) {
        result.errors = readFile(errorsFile);
        fs::remove(errorsFile);
    }
    fs::remove(answersFile);
    return result;
}

RunResult runCommand(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& workDir,
                     const std::string& input, int timeoutSeconds) {
    RunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.arguments = arguments;
    options.captureErrors = true;
    return runProgram(program, workDir, input, options);
}

}  // namespace kvadrix::test
