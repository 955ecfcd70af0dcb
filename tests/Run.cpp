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

RunResult runProgram(const fs::path& program, const fs::path& workDir, const std::string& answers,
                     int timeoutSeconds) {
    // Answers and console go through files: no pipe can fill up and stall either side.
    fs::path answersFile = workDir.parent_path() / (workDir.filename().string() + ".answers");
    fs::path consoleFile = workDir.parent_path() / (workDir.filename().string() + ".console");
    writeFile(answersFile, answers);

    pid_t child = fork();
    if (child == 0) {
        setsid();
        int in = open(answersFile.c_str(), O_RDONLY);
        int out = open(consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execl(program.c_str(), program.filename().c_str(), static_cast<char*>(nullptr));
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
    fs::remove(answersFile);
    fs::remove(consoleFile);
    return result;
}

}  // namespace kvadrix::test
