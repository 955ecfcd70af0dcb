// Runs a built program the way an operator's session would not: answers on
// standard input, standard output captured, and no controlling terminal
// (a new session), so the final key wait returns at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kvadrix::test {

struct RunResult {
    std::string console;  // standard output, byte for byte
    std::string errors;   // standard error (runCommand only)
    int status = -1;      // exit status as a shell sees it; 128 + signal when killed
    bool timedOut = false;
};

RunResult runProgram(const std::filesystem::path& program, const std::filesystem::path& workDir,
                     const std::string& answers, int timeoutSeconds = 60);

// Runs `program` with `arguments` in `workDir` the same way, with `input` on
// standard input, and keeps standard error apart.
RunResult runCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& workDir, const std::string& input = "", int timeoutSeconds = 60);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// A fresh, empty folder under the system's temporary folder; removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kvadrix::test
