#include "FixCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "CommandLine.h"
#include "Diff.h"
#include "Encoding.h"
#include "Fix.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "Report.h"
#include "Texts.h"

namespace kvadrix::check {

namespace {

// The files the run reads: every FILE named, and standard input's file when
// one of them is '-'.
std::vector<FileIdentity> inputsOf(const FixCommand& command) {
    std::vector<FileIdentity> inputs;
    for (const std::string& name : command.files) {
        std::optional<FileIdentity> file = name == "-" ? streamIdentity(stdin) : fileIdentity(name);
        if (file) inputs.push_back(*file);
    }
    return inputs;
}

std::string copyNameOf(const FixCommand& command, const std::string& name) {
    return !command.output.empty() ? command.output : name == "-" ? "-" : fixedName(name);
}

bool writeCopy(const std::string& name, const std::string& bytes, const std::vector<FileIdentity>& inputs) {
    if (name == "-") return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    OutputFile file;
    file.keepClear(inputs);
    if (!file.create(name)) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) return false;
    return file.commit();
}

void fail(const Console& err, const std::string& name, const char* what) {
    std::string why = failureText(errno);
    std::fflush(stdout);
    say(err, "kvadrix-check: ");
    sayBytes(err, encoding::escapedName(name).c_str());
    say(err, (std::string(": ") + what + ": " + why + "\n").c_str());
}

// A part program past the limit of a whole file, named with the limit.
void failTooLarge(const Console& err, const std::string& name) {
    std::string why = texts::kFixFileTooLarge;
    why.replace(why.find("%s"), 2, std::to_string(kWholeFileLimit >> 20));
    std::fflush(stdout);
    say(err, "kvadrix-check: ");
    sayBytes(err, name.c_str());
    say(err, (": " + why + "\n").c_str());
}

// What was mended, what was not and why, and what is left, in line order:
// every changed line with a note, every mend left undone with a warning that
// says so, every other finding as the checker's own warning. Within a line
// the notes come first. Each line is said as it comes, so that a program
// whose every line was mended is told without holding the telling.
void tell(const Console& console, const std::string& name, const FixResult& fix, const FindingChoice& choice) {
    const std::string shownName = encoding::escapedName(name);
    auto sayLine = [&](const std::string& text) {
        sayBytes(console, shownName.c_str());
        say(console, text.c_str());
    };
    auto noteLine = [](const MendNote& note, const char* kind, const std::string& text) {
        return ":" + std::to_string(note.line) + ": " + kind + text + " [" + codeName(note.code) + "]\n";
    };
    auto shown = [&](long line, Code code, Severity severity) {
        Finding finding;
        finding.line = line;
        finding.code = code;
        finding.severity = severity;
        return choice.shows(finding);
    };
    // Each refused mend once, with the first of its line's findings of that code.
    std::vector<bool> refusalTold(fix.refused.size(), false);
    auto refusalOf = [&](const Finding& f) -> const MendNote* {
        auto found = std::lower_bound(fix.refused.begin(), fix.refused.end(), f, [](const MendNote& note, const Finding& f) {
            return note.line != f.line ? note.line < f.line : note.code < f.code;
        });
        if (found == fix.refused.end() || found->line != f.line || found->code != f.code) return nullptr;
        std::size_t at = std::size_t(found - fix.refused.begin());
        if (refusalTold[at]) return nullptr;
        refusalTold[at] = true;
        return &*found;
    };
    auto finding = fix.remaining.begin();
    auto tellFindingsBefore = [&](long line) {
        for (; finding != fix.remaining.end() && finding->line < line; ++finding) {
            if (!choice.shows(*finding)) continue;
            const MendNote* refusal = refusalOf(*finding);
            sayLine(refusal == nullptr ? warningLine(*finding)
                                       : noteLine(*refusal, "warning: ", undoneText(finding->text, refusal->text)));
        }
    };
    fix.forEachMend([&](const MendNote& note) {
        tellFindingsBefore(note.line);
        if (!shown(note.line, note.code, Severity::kNote)) return;
        sayLine(noteLine(note, "note: ", kMendDone + std::string(note.text)));
    });
    tellFindingsBefore(std::numeric_limits<long>::max());
}

// A copy that would replace any file the run reads (a FILE, standard
// input's file) is refused before anything is read or written.
bool copiesClearOfInputs(const FixCommand& command, const std::vector<FileIdentity>& inputs, const Console& err) {
    if (command.diff) return true;
    for (const std::string& name : command.files) {
        std::string copyName = copyNameOf(command, name);
        if (copyName == "-" || !namesAnyOf(copyName, inputs)) continue;
        say(err, "kvadrix-check: ");
        sayBytes(err, encoding::escapedName(copyName).c_str());
        say(err, ": исправленная копия не пишется поверх самой программы или другого входного файла\n");
        return false;
    }
    return true;
}

// One FILE: read, mended, told, and its copy (or the diff) written. Returns the status.
int fixFile(const FixCommand& command, const std::string& name, const std::vector<FileIdentity>& inputs,
            const Console& out, const Console& err) {
    std::string text;
    if (!readWholeFile(name, text, kWholeFileLimit)) {
        if (errno == EFBIG) {
            failTooLarge(err, name);
            return kExitFileFailed;
        }
        fail(err, name, "не удалось прочитать");
        return kExitFileFailed;
    }
    std::string copyName = copyNameOf(command, name);
    FixResult fix = fixProgram(std::move(text), command.machine, command.legacy);
    std::optional<FileIdentity> standardOutput = streamIdentity(stdout);
    bool copyOnStdout = command.diff || copyName == "-" || (standardOutput && namesAnyOf(copyName, {*standardOutput}));
    tell(copyOnStdout ? err : out, name, fix, command.choice);
    if (command.diff) {
        std::string diff = unifiedDiff(fix.original, fix.mended, name, copyName);
        if (std::fwrite(diff.data(), 1, diff.size(), stdout) != diff.size()) return kExitFileFailed;
    } else if (!writeCopy(copyName, joinLines(fix.mended), inputs)) {
        if (copyName == "-") return kExitFileFailed;  // said once, as standard output, when the run ends
        bool input = errno == EEXIST && namesAnyOf(copyName, inputs);
        fail(err, copyName, input ? "копия не пишется поверх входного файла" : "не удалось записать");
        return input ? kExitUsage : kExitFileFailed;
    }
    bool left = std::any_of(fix.remaining.begin(), fix.remaining.end(), [&](const Finding& f) { return command.choice.shows(f); });
    return left ? kExitFindings : kExitClean;
}

}  // namespace

int runFix(const FixCommand& command, const Console& out, const Console& err) {
    std::vector<FileIdentity> inputs = inputsOf(command);
    if (!copiesClearOfInputs(command, inputs, err)) return kExitUsage;
    int status = kExitClean;
    for (const std::string& name : command.files) {
        try {
            status = std::max(status, fixFile(command, name, inputs, out, err));
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            fail(err, name, "не удалось исправить");
            status = std::max(status, kExitFileFailed);
        }
        if (std::ferror(stdout)) break;  // the report, copy or diff of the rest would go nowhere
    }
    return std::max(status, finishStandardOutput("kvadrix-check"));
}

}  // namespace kvadrix::check
