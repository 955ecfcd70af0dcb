#include "FixCommand.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>

#include "CommandLine.h"
#include "Fix.h"
#include "OutputFile.h"
#include "Report.h"

namespace kvadrix::check {

namespace {

constexpr int kClean = 0;
constexpr int kFindings = 1;
constexpr int kOwnInput = 2;
constexpr int kFileFailed = 3;

bool readAll(const std::string& name, std::string& text) {
    std::FILE* input = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (input == nullptr) return false;
    struct stat status;
    if (fstat(fileno(input), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(input);
        errno = EISDIR;
        return false;
    }
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, input)) > 0) text.append(buffer, got);
    bool failed = std::ferror(input) != 0;
    int error = errno;
    if (input != stdin) std::fclose(input);
    errno = error;
    return !failed;
}

// Whether `output` names the very file `input` is (a link or another spelling included).
bool sameFile(const std::string& input, const std::string& output) {
    struct stat in, out;
    return input != "-" && stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool writeCopy(const std::string& name, const std::string& bytes) {
    if (name == "-") return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    OutputFile file;
    if (!file.create(name)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) return false;
    return file.commit();
}

void fail(const Console& err, const std::string& name, const char* what) {
    std::string why = failureText(errno);
    std::fflush(stdout);
    say(err, "kvadrix-check: ");
    sayBytes(err, name.c_str());
    say(err, (std::string(": ") + what + ": " + why + "\n").c_str());
}

// What was mended and what is left, in line order: the mended as notes, the
// rest as the checker's own warnings.
void tell(const Console& console, const std::string& name, const FixResult& fix) {
    std::vector<std::pair<const Finding*, bool>> told;
    for (const Finding& f : fix.mendedFindings) told.push_back({&f, true});
    for (const Finding& f : fix.remaining) told.push_back({&f, false});
    std::stable_sort(told.begin(), told.end(), [](const auto& a, const auto& b) { return a.first->line < b.first->line; });
    for (auto [finding, mended] : told) {
        sayBytes(console, name.c_str());
        if (mended) {
            say(console, (":" + std::to_string(finding->line) + ": note: исправлено: " + finding->text + " [" +
                          codeName(finding->code) + "]\n").c_str());
        } else {
            say(console, warningLine(*finding).c_str());
        }
    }
}

}  // namespace

int runFix(const FixCommand& command, const Console& out, const Console& err) {
    cleanUpOnEndingSignals();
    int status = kClean;
    for (const std::string& name : command.files) {
        std::string text;
        if (!readAll(name, text)) {
            fail(err, name, "не удалось прочитать");
            status = std::max(status, kFileFailed);
            continue;
        }
        std::string copyName = !command.output.empty() ? command.output : name == "-" ? "-" : fixedName(name);
        if (!command.diff && sameFile(name, copyName)) {
            say(err, "kvadrix-check: ");
            sayBytes(err, copyName.c_str());
            say(err, ": исправленная копия не пишется поверх самой программы\n");
            status = std::max(status, kOwnInput);
            continue;
        }
        FixResult fix = fixProgram(text, command.machine, command.legacy);
        bool copyOnStdout = command.diff || copyName == "-";
        tell(copyOnStdout ? err : out, name, fix);
        if (command.diff) {
            std::string diff = unifiedDiff(fix, name, copyName);
            std::fwrite(diff.data(), 1, diff.size(), stdout);
        } else if (!writeCopy(copyName, joinLines(fix.mended))) {
            fail(err, copyName, "не удалось записать");
            status = std::max(status, kFileFailed);
            continue;
        }
        if (!fix.remaining.empty()) status = std::max(status, kFindings);
    }
    if (std::fflush(stdout) != 0) {
        say(err, "kvadrix-check: не удалось вывести результат\n");
        return kFileFailed;
    }
    return status;
}

}  // namespace kvadrix::check
