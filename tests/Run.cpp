#include "Run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace kvadrix::test {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kvadrix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

RunResult run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& workDir,
              const std::string& input, bool separateErrors, int timeoutSeconds) {
    // Input and output go through files: no pipe can fill up and stall either side.
    std::string stem = (workDir.parent_path() / workDir.filename()).string();
    fs::path inputFile = stem + ".answers";
    fs::path consoleFile = stem + ".console";
    fs::path errorsFile = stem + ".errors";
    writeFile(inputFile, input);

    std::vector<char*> argv;
    std::string name = program.filename().string();
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        setsid();
        int in = open(inputFile.c_str(), O_RDONLY);
        int out = open(consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = separateErrors ? open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : STDERR_FILENO;
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.console = readFile(consoleFile);
    fs::remove(inputFile);
    fs::remove(consoleFile);
    if (separateErrors) {
        result.errors = readFile(errorsFile);
        fs::remove(errorsFile);
    }
    return result;
}

}  // namespace

RunResult runProgram(const fs::path& program, const fs::path& workDir, const std::string& answers,
                     int timeoutSeconds) {
    return run(program, {}, workDir, answers, false, timeoutSeconds);
}

RunResult runCommand(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& workDir,
                     const std::string& input, int timeoutSeconds) {
    return run(program, arguments, workDir, input, true, timeoutSeconds);
}

}  // namespace kvadrix::test
