// The built kvadrix-check: its command line, its exit statuses, the warning
// lines in the console's encoding, JSON, --stats and --fix.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Check.h"
#include "Encoding.h"
#include "Fix.h"
#include "InputFile.h"
#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

// Both paths come from macros that must be defined when this is compiled. The tests start kCheck
// as a separate process, so they see only its exit status, its two output streams and the files it
// leaves.
const fs::path kCheck = KVADRIX_CHECK_PROGRAM;
const fs::path kExamples = KVADRIX_EXAMPLES_DIR;

// googletest builds a new fixture object for each test, so the two programs below are written anew
// each time and a test may add to the directory or overwrite files without touching another test's
// input.
class CheckProgram : public testing::Test {
protected:
    CheckProgram() {
        writeFile(temp.path() / "circle.up", "G1 X10 Y0 F100\nG2 X10 Y0 I0 J0\n");
        // A plain quarter turn: start X10 Y0 and end X0 Y10 are both 10 from the centre, so the
        // arc has nothing to report. Tests use this program as the one without findings.
        writeFile(temp.path() / "clean.up", "G1 X10 Y0 F100\nG3 X0 Y10 I0 J0\n");
    }
    // In a UTF-8 locale unless `locale` names another.
    RunResult check(const std::vector<std::string>& arguments, const std::string& input = "",
                    const std::string& locale = "C.UTF-8") {
        // The run starts in the temporary directory, so arguments are bare names and messages can
        // be compared without a path. Setting LC_ALL keeps the console's encoding independent of
        // the locale of whoever runs the tests.
        RunOptions options;
        options.arguments = arguments;
        options.captureErrors = true;
        options.environment = {"LC_ALL=" + locale};
        RunResult run = runProgram(kCheck, temp.path(), input, options);
        // An EXPECT and not an ASSERT, because googletest's fatal assertions need a function
        // returning void. A run that timed out is marked as a failure, and the caller's own checks
        // still follow.
        EXPECT_FALSE(run.timedOut);
        return run;
    }
    TempDir temp;
};

// A wrong command line must be told apart from findings (1) and unreadable files (3), leave
// standard output empty and point to the help.
TEST_F(CheckProgram, WrongCommandLinesAreStatusTwo) {
    // The rows cover a missing, unknown or valueless machine, no FILE at all, --diff without
    // --fix, --fix joined with a report format or a baseline, one -o for two programs, and values
    // outside an option's list. No row may be empty, since the failure label takes the last
    // argument.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"clean.up"}, {"-m", "4", "clean.up"}, {"-m"}, {"-m", "1"}, {"-m", "1", "--diff", "clean.up"},
             {"-m", "1", "--fix", "--json", "clean.up"}, {"-m", "1", "--fix", "-o", "x.up", "clean.up", "circle.up"},
             {"-m", "1", "--format=xml", "clean.up"}, {"-m", "1", "--fix", "--format=sarif", "clean.up"},
             {"-m", "1", "--select=no-such-code", "clean.up"}, {"-m", "1", "--ignore=helix,", "clean.up"},
             {"-m", "1", "--severity=fatal", "clean.up"}, {"-m", "1", "--fix", "--baseline=x", "clean.up"}}) {
        RunResult run = check(arguments);
        EXPECT_EQ(2, run.status) << arguments.back();
        EXPECT_EQ("", run.console);
        EXPECT_NE(std::string::npos, run.errors.find("kvadrix-check --help")) << run.errors;
    }
    // Help is asked for without -m, which is otherwise required, and it is a success: status 0 and
    // the text on standard output, where the rows above left nothing.
    RunResult help = check({"--help"});
    EXPECT_EQ(0, help.status) << help.errors;
    EXPECT_NE(std::string::npos, help.console.find("Использование: kvadrix-check -m СТАНОК"))
        << help.console << help.errors;
}

// Covers the three statuses together: 1 for shown errors or warnings, 0 for nothing or notes
// alone, 3 as soon as a file could not be read.
TEST_F(CheckProgram, FindingLinesStatusesAndUnreadableFiles) {
    // The lone dash reads the program from standard input, and its findings carry "-" as the file
    // name. clean.up stands first to show that a program without findings adds no line.
    RunResult found = check({"-m", "1", "clean.up", "circle.up", "-"}, "G1 x5\n");
    EXPECT_EQ(1, found.status);
    // The 20.000 is the distance from the start X10 Y0 to the far side of the circle, X-10 Y0:
    // twice the radius of 10.
    const std::string circleLines =
        "circle.up:2:1: error: окружность целиком (конец совпадает с началом): kvadrix не выводит дугу G2 и "
        "предупреждает, что файл использовать нельзя; путь отходит от запрограммированного на 20.000; разбиение на "
        "четверти по осям исправляет это (--fix так и делает, если перевод копии это подтверждает) [arc-refused]\n";
    // The whole output is compared, so this also fixes the order of the files as given on the
    // command line. Column 4 is the x in "G1 x5", counted from 1.
    EXPECT_EQ(circleLines + "-:1:4: warning: слово x5 строчной буквой пропускается [lower-case-word]\n", found.console);

    // Code page 866 only where the locale names it, on a pipe or a file alike.
    RunResult codePage = check({"-m", "1", "circle.up"}, "", "ru_RU.CP866");
    // The expected text is the same as in the UTF-8 run, put through cp866(), so only the encoding
    // may differ between the two runs.
    EXPECT_EQ(cp866(circleLines), codePage.console);

    // Notes alone leave the status 0.
    writeFile(temp.path() / "note.up", "G1 X10 Y0 F100 (G17)\n");
    // Column 17 is the G inside the parenthesis: "G1 X10 Y0 F100 " takes 15 characters and the
    // bracket is the 16th.
    RunResult note = check({"-m", "1", "note.up"});
    EXPECT_EQ(0, note.status) << note.console;
    EXPECT_NE(std::string::npos, note.console.find("note.up:1:17: note: ")) << note.console;

    // An unreadable file does not end the run. circle.up stands between two of them and is still
    // reported, yet the status is 3 and not the 1 its error alone would give.
    RunResult missing = check({"-m", "1", "nothing.up", "circle.up", "."});
    EXPECT_EQ(3, missing.status);
    EXPECT_NE(std::string::npos, missing.console.find("circle.up:2:"));
    EXPECT_NE(std::string::npos, missing.errors.find("kvadrix-check: nothing.up: не удалось прочитать: нет такого файла"));
    EXPECT_NE(std::string::npos, missing.errors.find("kvadrix-check: .: не удалось прочитать: это каталог"));

    // The program must be without findings in either edition, so the same arguments are run once
    // as they are and once with --legacy.
    for (const char* legacy : {"", "--legacy"}) {
        std::vector<std::string> arguments{"-m", "1", "clean.up"};
        if (*legacy) arguments.push_back(legacy);
        RunResult clean = check(arguments);
        EXPECT_EQ(0, clean.status) << legacy;
        EXPECT_EQ("", clean.console);
    }
}

// --select, --ignore and --severity choose what is shown, alike in every
// format, and the status follows what is shown: 1 only for a shown error or
// warning. mixed.up has an error (arc-deviation, no-points on line 2), a
// warning (unread-word on line 3) and a note (unread-code on line 4).
TEST_F(CheckProgram, ChosenFindingsAndTheStatus) {
    writeFile(temp.path() / "mixed.up", "G1 X10 Y0 F200\nG3 X0 Y-10 I0 J0\nG1 X1 K5\nG17 X2\n");
    // One choice of options with the codes it must leave and the status that follows. The same row
    // is checked against all three formats.
    struct Case {
        std::vector<std::string> choice;
        std::vector<std::string> codes;  // shown, in order
        int status;
    };
    // Rows 4 to 6 hold the finer rules. A shown note keeps the status at 0, --ignore wins over
    // --select when both name a code, and hiding the two error codes still gives 1 because the
    // warning is left. In the last row nothing passes both filters, so the status is 0 although
    // the program has findings.
    const Case cases[] = {
        {{}, {"arc-deviation", "no-points", "unread-word", "unread-code"}, 1},
        {{"--severity=warning"}, {"arc-deviation", "no-points", "unread-word"}, 1},
        {{"--severity=error"}, {"arc-deviation", "no-points"}, 1},
        {{"--select=unread-code"}, {"unread-code"}, 0},  // a note alone: clean
        {{"--select=unread-word,unread-code", "--ignore=unread-word"}, {"unread-code"}, 0},
        {{"--ignore=arc-deviation,no-points"}, {"unread-word", "unread-code"}, 1},
        {{"--ignore=arc-deviation,no-points", "--severity=error"}, {}, 0},
    };
    for (const Case& c : cases) {
        std::string label = testing::PrintToString(c.choice);
        for (const char* format : {"gnu", "json", "sarif"}) {
            std::vector<std::string> arguments = {"-m", "1", std::string("--format=") + format};
            arguments.insert(arguments.end(), c.choice.begin(), c.choice.end());
            arguments.push_back("mixed.up");
            RunResult run = check(arguments);
            EXPECT_EQ(c.status, run.status) << label << " " << format << run.errors;
            std::vector<std::string> codes;
            if (std::string(format) == "gnu") {
                // Cuts the code out of the brackets that end each line. With the space at 30 and
                // the closing bracket at 41, the code starts at 32 and is 41 - 30 - 2 = 9
                // characters long, as in no-points. This relies on finding texts that contain no
                // space followed by an opening bracket.
                for (std::size_t at = 0; (at = run.console.find(" [", at)) != std::string::npos; at += 2) {
                    codes.push_back(run.console.substr(at + 2, run.console.find(']', at) - at - 2));
                }
            } else {
                nlohmann::json document = nlohmann::json::parse(run.console);
                bool json = std::string(format) == "json";
                // Both branches are references into the document, so the loop copies nothing and
                // the document has to outlive it. The two formats differ only in where the list
                // sits and in the name of the code's key.
                for (const auto& finding : json ? document["findings"] : document["runs"][0]["results"]) {
                    codes.push_back(finding[json ? "code" : "ruleId"]);
                }
                if (json) {
                    // The count kept for the file must follow the choice too: it equals the number
                    // of findings listed, not the number found before filtering.
                    EXPECT_EQ(codes.size(), document["files"][0]["findings"]) << label;
                }
            }
            EXPECT_EQ(c.codes, codes) << label << " " << format;
        }
    }
    // --fix's report tells only what the choice shows, and its status follows it.
    for (const char* severity : {"error", "warning", "note"}) {
        // The copy goes to a named file, which leaves standard output to the report that is
        // searched below.
        RunResult run = check({"-m", "1", "--fix", "-o", "mixed_fix.up", std::string("--severity=") + severity, "mixed.up"});
        // The severity is searched with its colons, as it stands after the position, so that the
        // bare word inside a finding's text does not count.
        bool errors = run.console.find(": error: ") != std::string::npos;
        bool milder = run.console.find(": warning: ") != std::string::npos || run.console.find(": note: ") != std::string::npos;
        if (std::string(severity) == "error") {
            EXPECT_FALSE(milder) << run.console;
        }
        if (std::string(severity) == "note") {
            EXPECT_TRUE(milder) << run.console;
        }
        // The expected status is worked out from what was printed, not taken from a table. The
        // whole "or" is the condition of the ?: operator, so a shown error gives 1, and so does a
        // milder line in the runs that admit one.
        EXPECT_EQ(errors || (milder && std::string(severity) != "error") ? 1 : 0, run.status) << severity << run.console;
    }
}

// Accepted findings stay beside the program: written once, they keep
// their lines accepted when lines are added elsewhere, and a new finding
// (or a second one of an accepted line's text) is still shown.
TEST_F(CheckProgram, AcceptedFindingsBesideTheProgram) {
    writeFile(temp.path() / "p.up", "G1 X10 Y0 F200\nG3 X0 Y-10 I0 J0\nG1 X1 K5\n");
    // Writing the baseline counts as success: status 0 and no output, although the program has
    // findings that would otherwise give 1.
    RunResult written = check({"-m", "1", "--write-baseline=p.accepted", "p.up"});
    EXPECT_EQ(0, written.status) << written.errors;
    EXPECT_EQ("", written.console);
    EXPECT_EQ(std::string::npos, readFile(temp.path() / "p.up").find("accepted")) << "the program is as it was";
    // G0 X0 in front moves every accepted line down by one, so acceptance cannot go by line
    // number. The K5 line now stands twice with the same text, while the baseline holds it once.
    writeFile(temp.path() / "p.up", "G0 X0\nG1 X10 Y0 F200\nG3 X0 Y-10 I0 J0\nG1 X1 K5\nG1 X1 K5\n");
    for (const char* format : {"gnu", "json"}) {
        RunResult run = check({"-m", "1", std::string("--format=") + format, "--baseline=p.accepted", "p.up"});
        // The second K5 line is a warning that was not accepted, and that alone makes the status
        // 1.
        EXPECT_EQ(1, run.status) << format << run.errors;
        EXPECT_EQ(std::string::npos, run.console.find("arc-deviation")) << format << run.console;
        // The code must occur exactly once: found here, and not found again by the search that
        // starts one character later.
        std::size_t first = run.console.find("unread-word");
        EXPECT_NE(std::string::npos, first) << format << run.console;
        EXPECT_EQ(std::string::npos, run.console.find("unread-word", first + 1)) << "one of the two K5 lines is accepted";
    }
    // The baseline would replace the program itself, which is refused as a wrong command line and
    // not as a file failure.
    EXPECT_EQ(2, check({"-m", "1", "--write-baseline=p.up", "p.up"}).status) << "never over an input";
    // A baseline that exists but cannot be understood is a file failure, status 3, and the message
    // has to name that file and not the program being checked.
    writeFile(temp.path() / "junk.accepted", "not a baseline\n");
    RunResult junk = check({"-m", "1", "--baseline=junk.accepted", "p.up"});
    EXPECT_EQ(3, junk.status);
    EXPECT_NE(std::string::npos, junk.errors.find("junk.accepted")) << junk.errors;
}

// Each bundled example is checked on the machine it is paired with, in both editions.
TEST_F(CheckProgram, BundledExamplesAreClean) {
    const std::pair<const char*, const char*> examples[] = {{"vf11-bracket", "1"}, {"fcqv-plate", "2"}, {"ma655-cover", "3"}};
    for (auto [name, machine] : examples) {
        // One slot serves both runs: --stats leaves the edition at its default, and --legacy
        // switches it.
        for (const char* edition : {"--stats", "--legacy"}) {
            RunResult run = check({"-m", machine, edition, (kExamples / (std::string(name) + ".up")).string()});
            EXPECT_EQ(0, run.status) << name << " " << edition << "\n" << run.console;
            // Status 0 already rules out errors and warnings. Output cannot simply be compared
            // with empty text, because --stats prints its lines there and notes are allowed.
            EXPECT_EQ(run.console.find("warning"), std::string::npos) << run.console;
        }
    }
}

// Even with an unreadable file among the inputs, standard output must be one complete JSON
// document.
TEST_F(CheckProgram, JsonDocumentWithStats) {
    // The order matters: the files array follows the arguments, so index 1 below is clean.up and
    // index 2 is the file that does not exist.
    RunResult run = check({"-m", "1", "--json", "--stats", "circle.up", "clean.up", "nothing.up"});
    EXPECT_EQ(3, run.status);
    nlohmann::json document = nlohmann::json::parse(run.console);
    EXPECT_EQ("current", document["edition"]);
    // Fatal on purpose. Indexing past the end of a non-const array in nlohmann::json adds null
    // elements, and the checks below would then report confusing differences instead of the wrong
    // count.
    ASSERT_EQ(1u, document["findings"].size());  // a refused circle is one error
    const auto& finding = document["findings"][0];
    EXPECT_EQ("circle.up", finding["file"]);
    EXPECT_EQ(2, finding["line"]);
    EXPECT_EQ("arc-refused", finding["code"]);
    EXPECT_EQ("error", finding["severity"]);
    // The block is quoted as it stands in the file, with its line end.
    EXPECT_EQ("G2 X10 Y0 I0 J0\n", finding["block"]);
    EXPECT_DOUBLE_EQ(20, finding["value"].get<double>());
    EXPECT_EQ(true, finding["arc"]["refused"]);
    EXPECT_EQ("G2", finding["arc"]["direction"]);
    ASSERT_EQ(3u, document["files"].size());
    const auto& clean = document["files"][1];
    EXPECT_EQ(0, clean["findings"]);
    // One arc in the program gives one SURFACE record.
    EXPECT_EQ(1, clean["stats"]["records"]["SURFACE"]);
    EXPECT_DOUBLE_EQ(10, clean["stats"]["maximum"][1].get<double>());
    // A file that could not be read keeps its place in the list and is marked, so a consumer can
    // tell it from a program without findings.
    EXPECT_EQ(false, document["files"][2]["read"]);
}

// An arc whose end is off its circle: the centres that would put it on are
// offered as fixes of its line, and the program with either one written in
// checks clean on every machine.
TEST_F(CheckProgram, ProposedCentresAreFixesThatHold) {
    // One program per machine, the same shape in each one's notation: the centre as a point, then
    // as an offset from the start (8 - 8 and 6 - 6 give 0), then in numbers a thousand times
    // larger. The start X8 Y6 is 10 from the centre, while the end X6 Y8.2 is √103.24, about
    // 10.16, so the arc misses by some 0.16.
    const char* programs[] = {"G1 X8 Y6 F100\nG3 X6 Y8.2 I0 J0\n", "G1 X8 Y6 F100\nG3 X6 Y8.2 I-8 J-6\n",
                              "G1 X8000 Y6000 F100\nG3 X6000 Y8200 I0 J0\n"};
    for (int machine = 1; machine <= 3; ++machine) {
        SCOPED_TRACE(machine);
        writeFile(temp.path() / "off.up", programs[machine - 1]);
        RunResult run = check({"-m", std::to_string(machine), "--json", "off.up"});
        // Must be a copy. The parsed document is a temporary that is gone at the end of this
        // statement, and a reference into it would dangle.
        nlohmann::json findings = nlohmann::json::parse(run.console)["findings"];
        // Searched by code, because other findings of the same program may stand before it in the
        // list.
        auto mismatch = std::find_if(findings.begin(), findings.end(), [](const auto& f) { return f["code"] == "radius-mismatch"; });
        // Has to come before the dereferences below, which are undefined for the end iterator.
        ASSERT_NE(mismatch, findings.end()) << run.console;
        ASSERT_EQ(2u, (*mismatch)["fixes"].size()) << run.console;
        for (const auto& fix : (*mismatch)["fixes"]) {
            std::string program = programs[machine - 1];
            // Keeps the first block with its line end and puts the fix in place of the second. The
            // fix's text has no line end of its own, so one is added.
            program = program.substr(0, program.find('\n') + 1) + fix["text"].get<std::string>() + "\n";
            writeFile(temp.path() / "mended.up", program);
            RunResult mended = check({"-m", std::to_string(machine), "mended.up"});
            EXPECT_EQ(0, mended.status) << program << mended.console;
        }
    }
}

// JSON and SARIF are UTF-8 whatever the bytes of a block or a file name: a
// text that is not well-formed UTF-8 is read as code page 866.
TEST_F(CheckProgram, JsonAndSarifAreUtf8WhateverTheBytes) {
    // None of these is well-formed UTF-8, so each must go through the code page 866 reading.
    const std::string sequences[] = {"\xED\xA0\x80", "\xE0\x80\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xC0\xAF", "\xFF"};
    for (const std::string& bytes : sequences) {
        // The bytes go into the file's name, its block and the name of a missing file, so every
        // path into the report is tried. The file system has to accept such names.
        std::string name = "n" + bytes + ".up";
        std::string block = "G1 X5 " + bytes + "\n";
        writeFile(temp.path() / name, block);
        // The expected texts are made with the project's own conversion, so the test checks that
        // the reports agree with it and does not check the conversion itself.
        std::string utf8Name = encoding::toUtf8(name), utf8Block = encoding::toUtf8(block);
        for (const char* format : {"--format=json", "--json", "--format=sarif"}) {
            RunResult run = check({"-m", "1", format, name, "missing" + bytes});
            EXPECT_EQ(3, run.status) << format;
            nlohmann::json document;
            // The parser of nlohmann::json throws on ill-formed UTF-8 as it does on broken syntax,
            // so this one line checks the encoding of the whole document. The document is declared
            // outside the macro because it is used after it.
            ASSERT_NO_THROW(document = nlohmann::json::parse(run.console)) << format << run.console;
            if (std::string(format) == "--format=sarif") {
                const auto& result = document["runs"][0]["results"][0];
                EXPECT_EQ("non-ascii", result["ruleId"]);
                EXPECT_EQ(utf8Block, result["locations"][0]["physicalLocation"]["region"]["snippet"]["text"]);
                // A URI takes no raw bytes above ASCII. The name starts with n followed by such a
                // byte, so the URI must go on with a percent escape right after the n.
                std::string uri = result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"];
                EXPECT_EQ(0u, uri.find("n%")) << uri;
                // The missing file makes the run unsuccessful in SARIF's terms, although it still
                // carries results.
                EXPECT_EQ(false, document["runs"][0]["invocations"][0]["executionSuccessful"]);
            } else {
                EXPECT_EQ(utf8Name, document["findings"][0]["file"]) << format;
                EXPECT_EQ(utf8Block, document["findings"][0]["block"]) << format;
                EXPECT_EQ(encoding::toUtf8("missing" + bytes), document["files"][1]["file"]) << format;
            }
        }
    }
}

// SARIF: one run, a rule for every code with its help, results with level,
// line and column; validated against the published schema by tests/sarif.
TEST_F(CheckProgram, SarifRun) {
    RunResult run = check({"-m", "1", "--format=sarif", "circle.up", "clean.up"});
    EXPECT_EQ(1, run.status);
    nlohmann::json document = nlohmann::json::parse(run.console);
    EXPECT_EQ("2.1.0", document["version"]);
    ASSERT_EQ(1u, document["runs"].size());
    const auto& run0 = document["runs"][0];
    // The rules list every code there is, not only those found, so its length is that of kAllCodes
    // while there is a single result.
    EXPECT_EQ(std::size(check::kAllCodes), run0["tool"]["driver"]["rules"].size());
    for (const auto& rule : run0["tool"]["driver"]["rules"]) EXPECT_FALSE(rule["help"]["text"].get<std::string>().empty());
    ASSERT_EQ(1u, run0["results"].size());  // a refused circle is one error
    const auto& result = run0["results"][0];
    EXPECT_EQ("arc-refused", result["ruleId"]);
    // The index has to lead to the rule with the same id. If the rules were reordered without the
    // indexes, readers would show the wrong help.
    EXPECT_EQ("arc-refused", run0["tool"]["driver"]["rules"][result["ruleIndex"].get<int>()]["id"]);
    EXPECT_EQ("error", result["level"]);
    const auto& location = result["locations"][0]["physicalLocation"];
    EXPECT_EQ("circle.up", location["artifactLocation"]["uri"]);
    EXPECT_EQ(2, location["region"]["startLine"]);
    EXPECT_EQ(1, location["region"]["startColumn"]);
    EXPECT_EQ(true, run0["invocations"][0]["executionSuccessful"]);
}

// --fix: the copy beside the program (or where -o says, or the diff),
// what was mended as notes and what is left as warnings, and the statuses.
TEST_F(CheckProgram, FixWritesTheCopyAndTellsWhatItMended) {
    // The circle of circle.up cut at the axes, clockwise from X10 Y0: Y-10, X-10, Y10 and back to
    // X10. The centre words stay the same in all four blocks.
    const std::string quartered = "G1 X10 Y0 F100\nG2 X0 Y-10 I0 J0\nG2 X-10 Y0 I0 J0\nG2 X0 Y10 I0 J0\nG2 X10 Y0 I0 J0\n";
    // The note names arc-deviation, although a plain check reports the same block as arc-refused.
    const std::string mendedNote = "circle.up:2: note: исправлено: дуга разбита на части по четвертям окружности [arc-deviation]";
    writeFile(temp.path() / "lower.up", "G1 x5\n");
    // Taken after lower.up is written, so that only what the program itself creates shows up as a
    // change.
    std::map<std::string, std::string> before = regularFiles(temp.path());

    // The status is 1 because of lower.up alone: its lower-case word is left as a warning, while
    // the circle is mended and told as a note.
    RunResult fixed = check({"--fix", "-m", "1", "circle.up", "lower.up"});
    EXPECT_EQ(1, fixed.status) << fixed.errors;
    EXPECT_EQ(0u, fixed.console.find(mendedNote)) << fixed.console;
    EXPECT_NE(std::string::npos, fixed.console.find("]\nlower.up:1:4: warning: ")) << fixed.console;
    // A copy is written even when nothing in the program was mended: lower_fix.up has the same
    // text as its source.
    std::map<std::string, std::string> written{{"circle_fix.up", quartered}, {"lower_fix.up", "G1 x5\n"}};
    EXPECT_EQ(written, changedFiles(before, regularFiles(temp.path()))) << "the copies and nothing else";

    // Fixing the copy again finds nothing to do, which shows that the quarters bring in no
    // findings of their own.
    RunResult clean = check({"--fix", "-m", "1", "circle_fix.up"});
    EXPECT_EQ(0, clean.status);
    EXPECT_EQ("", clean.console);

    RunResult diff = check({"--fix", "--diff", "-m", "1", "circle.up"});
    EXPECT_EQ(0, diff.status);
    // The hunk header counts two lines before and five after: the G1 block and the four quarters.
    EXPECT_EQ(0u, diff.console.find("--- circle.up\n+++ circle_fix.up\n@@ -1,2 +1,5 @@\n")) << diff.console;
    EXPECT_EQ(0u, diff.errors.find(mendedNote)) << "with the change on standard output, the notes go to errors";

    // With both the input and the copy as a dash, standard output is the program and nothing else,
    // so it can be compared exactly.
    RunResult piped = check({"--fix", "-m", "1", "-o", "-", "-"}, readFile(temp.path() / "circle.up"));
    EXPECT_EQ(0, piped.status);
    EXPECT_EQ(quartered, piped.console);

    // The second spelling names the same file by another path, so comparing the names as typed
    // would not be enough to refuse it.
    for (const char* own : {"circle.up", "./circle.up"}) {
        RunResult refused = check({"--fix", "-m", "1", "-o", own, "circle.up"});
        EXPECT_EQ(2, refused.status) << own;
        EXPECT_NE(std::string::npos, refused.errors.find("не пишется поверх самой программы")) << refused.errors;
    }
    EXPECT_EQ("G1 X10 Y0 F100\nG2 X10 Y0 I0 J0\n", readFile(temp.path() / "circle.up"));

    RunResult missing = check({"--fix", "-m", "1", "nothing.up", "clean.up"});
    EXPECT_EQ(3, missing.status);
    EXPECT_NE(std::string::npos, missing.errors.find("kvadrix-check: nothing.up: не удалось прочитать: нет такого файла"))
        << missing.errors;
    // The unreadable file before it does not keep clean.up from getting its copy.
    EXPECT_EQ(readFile(temp.path() / "clean.up"), readFile(temp.path() / "clean_fix.up"));
}

// What --fix would do, told beside every finding it answers. A mend the fix
// keeps is a fix of the finding in JSON and SARIF: its line as the copy has
// it. A mend it leaves undone is said in the finding's text with the reason,
// by --fix's report, JSON and SARIF alike, for every finding with a mend
// left on that line (a carried centre beside a G1 whose proof failed).
TEST_F(CheckProgram, ReportsTellWhatTheFixWouldDo) {
    using check::codeRow, check::kMendUndone;
    const std::string carried = "в блоке дуги нет слов I и J: центр взят из прежних блоков";
    const std::string positioning = "блок с G0 или G90 выполняется как дуга G3, а не ускоренным ходом";
    // 11 characters before the comment's text, 84 in it and the closing bracket make 96, long
    // enough that the mend is expected to be refused with kTooLong.
    const std::string longLine = "G0 X20 Y0 (" + std::string(84, 'c') + ")";
    // Exactly one of mended and text is filled in each row. An empty mended is what sends the row
    // to the undone branch.
    struct Case {
        const char* name;
        std::string program;
        long line;
        check::Code code;
        std::string mended;  // the line in the copy; empty when the mend is undone
        std::string text;    // an undone mend's finding, as every report tells it
    };
    const Case cases[] = {
        {"a circle split into quarters", "G1 X10 Y0 F100\r\nG2 X10 Y0 I0 J0\r\n", 2, check::Code::kArcRefused,
         "G2 X0 Y-10 I0 J0\r\nG2 X-10 Y0 I0 J0\r\nG2 X0 Y10 I0 J0\r\nG2 X10 Y0 I0 J0", ""},
        {"a carried centre written out", "G1 X10 Y0 F100\nG3 X0 Y10 I0 J0\nG3 X-10 Y0\n", 3, check::Code::kCentreCarried,
         "G3 X-10 Y0 I0 J0", ""},
        {"a G1 whose proof failed", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG0 X0 Y20\nX0 Y30\n", 3, check::Code::kPositioningArc, "",
         kMendUndone + positioning + "; " + check::kUnproven},
        {"a carried centre beside that G1", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG0 X0 Y20\nX0 Y30\n", 3,
         check::Code::kCentreCarried, "", kMendUndone + carried + "; " + check::kUnproven},
        {"a G1 that would not fit the block", "G1 X0 Y0 F100\nG3 X10 Y10 I10 J0\n" + longLine + "\n", 3,
         check::Code::kPositioningArc, "", kMendUndone + positioning + "; " + check::kTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(temp.path() / "p.up", c.program);
        const std::string code = check::codeName(c.code), done = codeRow(c.code).done;
        // The two formats keep line and code in different places, so each caller passes its own
        // accessors. A missing finding is recorded as a failure and gives a null value, because a
        // lambda that returns a value cannot use a fatal assertion. The result is a copy, which
        // lets callers search a temporary document.
        auto found = [&](const nlohmann::json& list, auto&& line, auto&& name) {
            auto at = std::find_if(list.begin(), list.end(),
                                   [&](const auto& f) { return line(f) == c.line && name(f) == code; });
            EXPECT_NE(list.end(), at) << list.dump();
            return at == list.end() ? nlohmann::json() : *at;
        };
        nlohmann::json json = found(nlohmann::json::parse(check({"-m", "1", "--json", "p.up"}).console)["findings"],
                                    [](const auto& f) { return f["line"]; }, [](const auto& f) { return f["code"]; });
        nlohmann::json sarif = found(
            nlohmann::json::parse(check({"-m", "1", "--format=sarif", "p.up"}).console)["runs"][0]["results"],
            [](const auto& r) { return r["locations"][0]["physicalLocation"]["region"]["startLine"]; },
            [](const auto& r) { return r["ruleId"]; });
        RunResult fixed = check({"--fix", "-m", "1", "-o", "-", "p.up"});
        if (c.mended.empty()) {
            EXPECT_EQ(c.text, json["text"]);
            EXPECT_EQ(c.text, sarif["message"]["text"]);
            EXPECT_FALSE(json.contains("fixes") || sarif.contains("fixes"));
            // This report gives only the line, without a column, unlike the lines of a plain
            // check.
            std::string said = "p.up:" + std::to_string(c.line) + ": warning: " + c.text + " [" + code + "]\n";
            EXPECT_NE(std::string::npos, fixed.errors.find(said)) << fixed.errors;  // the copy is on standard output
            continue;
        }
        // A mend that is kept must not also be announced as undone.
        EXPECT_EQ(std::string::npos, json["text"].get<std::string>().find(kMendUndone));
        // The braces build an array holding one object, so this also says there is exactly one
        // fix. The extra parentheses keep the commas inside the braces from being taken as
        // separators of the macro's arguments.
        EXPECT_EQ((nlohmann::json{{{"description", done}, {"line", c.line}, {"text", c.mended}}}), json["fixes"]);
        ASSERT_EQ(1u, sarif["fixes"].size()) << sarif.dump();
        EXPECT_EQ(done, sarif["fixes"][0]["description"]["text"]);
        const auto& replacement = sarif["fixes"][0]["artifactChanges"][0]["replacements"][0];
        // The replaced region starts at the finding's own line even when one line becomes four.
        EXPECT_EQ(c.line, replacement["deletedRegion"]["startLine"]);
        EXPECT_EQ(c.mended, replacement["insertedContent"]["text"]);
        EXPECT_NE(std::string::npos, fixed.console.find(c.mended)) << "the copy has the fix's text";
    }
}

// No copy ever replaces a file the run reads, and one that names a device,
// a FIFO or a standard stream is written there, never replaced.
TEST_F(CheckProgram, FixNeverReplacesAnInputOrADevice) {
    const std::string circle = readFile(temp.path() / "circle.up");
    // Gives the copy's default name to an existing file, which the first refused case then passes
    // as its second FILE.
    writeFile(temp.path() / "circle_fix.up", "G1 X5\n");
    std::map<std::string, std::string> before = regularFiles(temp.path());
    // A shell is needed for redirection, links and the FIFO, which an argument list alone cannot
    // express.
    auto shell = [&](const std::string& command) {
        return runCommand("/bin/sh", {"-c", command}, temp.path());
    };
    // Single quotes keep a path with spaces as one word; the path itself must not contain a single
    // quote.
    const std::string program = "'" + kCheck.string() + "'";

    struct Refused {
        const char* name;
        std::string command;
    };
    // Three ways to reach an input other than by its own name after -o: through the default name
    // of a copy, through the file behind standard input, and through a symbolic link.
    const Refused refused[] = {
        {"the second FILE is the first one's copy", program + " --fix -m 1 circle.up circle_fix.up"},
        {"the copy is standard input's file", program + " --fix -m 1 -o circle.up - < circle.up"},
        {"the copy is a link to a FILE", "ln -sf circle.up link.up && " + program + " --fix -m 1 -o link.up clean.up circle.up"},
    };
    for (const Refused& r : refused) {
        RunResult run = shell(r.command);
        EXPECT_EQ(2, run.status) << r.name << run.errors;
        // Contents are compared as well as names, so an input that was opened and cut short would
        // show here.
        EXPECT_EQ(before, regularFiles(temp.path())) << r.name << ": nothing written";
    }

    RunResult toStdout = check({"--fix", "-m", "1", "-o", "/dev/stdout", "circle.up"});
    EXPECT_EQ(0, toStdout.status) << toStdout.errors;
    EXPECT_EQ(0u, toStdout.console.find("G1 X10 Y0 F100\nG2 X0 Y-10 I0 J0\n")) << toStdout.console;
    EXPECT_NE(std::string::npos, toStdout.errors.find("circle.up:2: note: ")) << "the notes go to errors";

    // The reader is waited for: once it ends, all the copy is in `got`.
    RunResult fifo = shell("mkfifo pipe && { cat pipe > got & } && " + program + " --fix -m 1 -o pipe circle.up && wait $!");
    EXPECT_EQ(0, fifo.status) << fifo.errors;
    // Writing a temporary file and renaming it over the target would leave a regular file here.
    EXPECT_TRUE(fs::is_fifo(temp.path() / "pipe"));
    EXPECT_EQ(0u, readFile(temp.path() / "got").find("G1 X10 Y0 F100\nG2 X0 Y-10 I0 J0\n"));
    EXPECT_EQ(circle, readFile(temp.path() / "circle.up"));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with its own macro and Clang through __has_feature. That test is
// nested, since a compiler without __has_feature could not parse it in the same condition.
#define KVADRIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVADRIX_ADDRESS_SANITIZER 1
#endif
#endif

// Out of memory on an endless input: a message naming the file, status 3.
TEST_F(CheckProgram, FixOutOfMemoryIsAFileFailure) {
#ifdef KVADRIX_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address space limit leaves no room for the sanitizers' shadow memory";
#else
    if (!testWrapper().empty()) GTEST_SKIP() << "the wrapper needs the address space itself";
    // /dev/zero never ends, so reading it whole must hit the limit. ulimit -v counts in KiB, here
    // about 390 MiB, and binds only this shell and the program that exec puts in its place, not
    // the test process.
    RunResult run = runCommand("/bin/sh", {"-c", "ulimit -v 400000; exec '" + kCheck.string() + "' --fix -m 1 -o - /dev/zero"},
                               temp.path());
    EXPECT_EQ(3, run.status) << run.errors;
    // Nothing of the copy may be written before the input has been read in full.
    EXPECT_EQ("", run.console);
    EXPECT_NE(std::string::npos, run.errors.find("kvadrix-check: /dev/zero: ")) << run.errors;
#endif
}

// A part program past the whole-file limit: the limit named, status 3, no copy.
TEST_F(CheckProgram, FixRefusesAProgramPastTheFileLimit) {
    fs::path huge = temp.path() / "huge.up";
    writeFile(huge, "G1 X10 Y0 F100\n");
    // One byte past the limit, the smallest size that must be refused.
    fs::resize_file(huge, kWholeFileLimit + 1);  // sparse: no room taken, nothing read
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--fix", "-m", "1", "huge.up"}, {"--fix", "--diff", "-m", "3", "huge.up"}}) {
        RunResult run = check(arguments);
        EXPECT_EQ(3, run.status) << run.errors;
        EXPECT_EQ("", run.console);
        // Standard error is compared whole, so the refusal is the only message, and it is the same
        // with and without --diff.
        EXPECT_EQ("kvadrix-check: huge.up: файл больше 256 МиБ: слишком велик, чтобы его исправлять\n", run.errors);
        EXPECT_FALSE(fs::exists(temp.path() / "huge_fix.up"));
    }
}

// The exact counts belong to the translation of clean.up, so a change in how arcs become records
// shows here first.
TEST_F(CheckProgram, StatsInRussian) {
    RunResult run = check({"-m", "1", "--stats", "clean.up"});
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.console.find("clean.up: блоков 2; записей FEDRAT/ 1, FROM/ 1, GOTO/ 13, SURFACE/ 1\n"))
        << run.console;
    // The quarter turn from X10 Y0 to X0 Y10 stays within 0 to 10 on both axes.
    EXPECT_NE(std::string::npos, run.console.find("clean.up: X от 0.000 до 10.000, Y от 0.000 до 10.000"));
}


// A machine with every value set: travel X0:500 Y0:100 Z-50:30, safe Z 5,
// a stock X0:50 Y0:50 Z-10:0, rapid 100 mm/s in X and Y and 50 mm/s in Z,
// 100 mm/s² on every axis, feed limit 1000 mm/min.
constexpr char kShop[] = R"([machine.1]
feed_limit = 1000
safe_z = 5
travel = { x_min = 0, x_max = 500, y_min = 0, y_max = 100, z_min = -50, z_max = 30 }
rapid = { x = 6000, y = 6000, z = 3000 }
acceleration = { x = 100, y = 100, z = 100 }
stock = { x_min = 0, x_max = 50, y_min = 0, y_max = 50, z_min = -10, z_max = 0 }
[machine.1.tools.T1]
diameter = 6
)";

// Each machine finding on its smallest program, its line and its text; a
// program that must not show it beside.
TEST_F(CheckProgram, MachineFindingsNeedTheProfileAndTheStock) {
    writeFile(temp.path() / "shop.toml", kShop);
    // Each row pairs a program that fires with a near neighbour that must not, so a limit that is
    // off in either direction is caught.
    struct Case {
        const char* code;
        const char* fires;
        const char* text;  // GNU line after the file's name
        const char* clean;
    };
    // The travel limits belong to the allowed range: X500 passes and X500.001 is out by 0.001. The
    // same holds for the stock: a rapid along its top at Z0 and a cut down to its bottom at Z-10
    // pass, while Z-10.5 is 0.500 too low. The safe height counts only for moves in X and Y, so G0
    // Z4 alone is accepted.
    const Case cases[] = {
        {"out-of-travel", "G0 X-0.001 Y1 Z20\n",
         ":1:1: error: путь выходит за нижнюю границу хода по X (X0.000) на 0.001: начальная точка X-0.001",
         "G0 X0 Y1 Z20\n"},
        {"out-of-travel", "G0 X1 Y1 Z20\nG0 X500.001\n",
         ":2:4: error: путь выходит за верхнюю границу хода по X (X500.000) на 0.001: конец хода X500.001",
         "G0 X1 Y1 Z20\nG0 X500\n"},
        {"out-of-travel", "G0 X1 Y1 Z20\nG0 Y-0.001\n",
         ":2:4: error: путь выходит за нижнюю границу хода по Y (Y0.000) на 0.001: конец хода Y-0.001",
         "G0 X1 Y1 Z20\nG0 Y0\n"},
        {"out-of-travel", "G0 X1 Y1 Z20\nG0 Y100.001\n",
         ":2:4: error: путь выходит за верхнюю границу хода по Y (Y100.000) на 0.001: конец хода Y100.001",
         "G0 X1 Y1 Z20\nG0 Y100\n"},
        {"out-of-travel", "G0 X60 Y1 Z20\nG1 Z-50.001 F100\n",
         ":2:4: error: путь выходит за нижнюю границу хода по Z (Z-50.000) на 0.001: конец хода Z-50.001",
         "G0 X60 Y1 Z20\nG1 Z-50 F100\n"},
        {"out-of-travel", "G0 X1 Y1 Z20\nG0 Z30.001\n",
         ":2:4: error: путь выходит за верхнюю границу хода по Z (Z30.000) на 0.001: конец хода Z30.001",
         "G0 X1 Y1 Z20\nG0 Z30\n"},
        // Through the stock's side, down through its top; along the top and above it.
        {"rapid-into-stock", "G0 X-10 Y25 Z20\nG0 Z-5\nG0 X25\n",
         ":3:1: error: ход позиционирования входит в заготовку ниже ее верха Z0.000 в точке X0.000 Y25.000 Z-5.000",
         "G0 X60 Y25 Z20\nG0 Z-5\nG0 X60 Y60\n"},
        {"rapid-into-stock", "G0 X25 Y25 Z20\nG0 Z-1\n",
         ":2:1: error: ход позиционирования входит в заготовку ниже ее верха Z0.000 в точке X25.000 Y25.000 Z0.000",
         "G0 X25 Y25 Z20\nG0 Z0\nG0 X30 Z1\nG0 X35 Z0\n"},
        {"rapid-below-safe-z", "G0 X60 Y25 Z20\nG0 Z4\nG0 X70\n",
         ":3:1: warning: ход позиционирования по X, Y ниже безопасной высоты Z5.000: на Z4.000",
         "G0 X60 Y25 Z20\nG0 Z5\nG0 X70\nG0 Z4\n"},
        {"cut-below-stock", "G0 X25 Y25 Z20\nG1 Z-10.5 F100\n",
         ":2:4: warning: рабочий ход ниже дна заготовки Z-10.000 на 0.500",
         "G0 X25 Y25 Z20\nG1 Z-10 F100\n"},
    };
    for (const Case& c : cases) {
        writeFile(temp.path() / "fires.up", c.fires);
        writeFile(temp.path() / "clean.up", c.clean);
        // The choice narrows the output to the code under test, so another finding of the same
        // small program cannot disturb the exact comparison.
        std::string select = std::string("--select=") + c.code;
        RunResult fires = check({"-m", "1", "--profile", "shop.toml", select, "fires.up"});
        EXPECT_EQ("fires.up" + std::string(c.text) + " [" + c.code + "]\n", fires.console) << c.fires << fires.errors;
        EXPECT_EQ("", check({"-m", "1", "--profile", "shop.toml", select, "clean.up"}).console) << c.clean;
        // Without the values they need, none of them is made.
        writeFile(temp.path() / "empty.toml", "");
        EXPECT_EQ("", check({"-m", "1", "--profile", "empty.toml", select, "fires.up"}).console) << c.fires;
    }
    // --stock stands in for the profile's stock.
    writeFile(temp.path() / "fires.up", "G0 X25 Y25 Z20\nG0 Z-1\n");
    // Without --select the whole output must be empty. The plunge at X25 Y25 lies outside the new
    // stock, which begins at X100, and it would have entered the profile's.
    EXPECT_EQ("", check({"-m", "1", "--profile", "shop.toml", "--stock", "X100:150,Y0:50,Z-10:0", "fires.up"}).console);
}

// Times by hand: G0 X400 speeds up for 1 s over 50 mm, runs 300 mm at 100 mm/s
// and slows down for 1 s: 5 s; G0 Z-5 and G0 Z20, 25 mm each at 50 mm/s with
// 100 mm/s²: 0.5 s up to speed and 0.5 s down, 1 s; G1 X280.1 F600, 119.9 mm
// at 10 mm/s: 11.99 s and 0.1 s of speeding up and slowing down, 12.09 s.
TEST_F(CheckProgram, StatsGiveTheTimeOnTheMachineOrNameWhatItLacks) {
    writeFile(temp.path() / "shop.toml", kShop);
    writeFile(temp.path() / "empty.toml", "");
    // Positioning is 400 + 25 + 25 = 450 mm and cutting 400 - 280.1 = 119.9 mm. The first block
    // only gives the starting point and adds no length.
    writeFile(temp.path() / "part.up", "G0 X0 Y0 Z20\nG0 X400\nG0 Z-5\nG1 X280.1 F600\nG0 Z20\n");
    RunResult run = check({"-m", "1", "--stats", "--profile", "shop.toml", "--tool", "T1", "part.up"});
    // In seconds the whole is 5 + 1 + 12.09 + 1 = 19.09, or 0.32 min, of which positioning is 7,
    // or 0.12 min. The 0.20 in the first line is 119.9 mm at 600 mm/min without acceleration; the
    // 12.09 s with it round to the same 0.20.
    EXPECT_NE(std::string::npos, run.console.find("part.up: рабочие ходы 119.900, время 0.20 мин; позиционирование (G0, G90) 450.000\n"
                                                  "part.up: время на станке 0.32 мин, из них позиционирование 0.12 мин\n"
                                                  "part.up: инструмент T1 0.32 мин\n"
                                                  "part.up: по подачам F600 0.20 мин\n"
                                                  "part.up: по участкам между отводами на безопасную высоту: строки 2-5 0.32 мин\n"))
        << run.console << run.errors;
    RunResult json = check({"-m", "1", "--stats", "--json", "--profile", "shop.toml", "--tool", "T1", "part.up"});
    // Plain auto makes a copy here, which is needed because the parsed document ends with the
    // statement.
    auto time = nlohmann::json::parse(json.console)["files"][0]["stats"]["machineTime"];
    EXPECT_DOUBLE_EQ(19.09, time["seconds"].get<double>()) << time;
    EXPECT_DOUBLE_EQ(7, time["positioningSeconds"].get<double>());
    EXPECT_EQ("T1", time["tools"][0]["tool"]);
    EXPECT_DOUBLE_EQ(12.09, time["feeds"][0]["seconds"].get<double>());
    EXPECT_EQ(2, time["sections"][0]["firstLine"]);
    EXPECT_EQ(5, time["sections"][0]["lastLine"]);
    EXPECT_TRUE(time["missing"].empty());

    // No value set: the time at the feed as before, and what the machine's time lacks.
    RunResult bare = check({"-m", "1", "--stats", "--profile", "empty.toml", "part.up"});
    // Only values this program needs are named: it never moves in Y, so the rapid speed in Y is
    // not among them.
    EXPECT_NE(std::string::npos, bare.console.find("part.up: рабочие ходы 119.900, время 0.20 мин; позиционирование (G0, G90) 450.000\n"
                                                   "part.up: время на станке не посчитано: не задана скорость ускоренного хода по X "
                                                   "(machine.1.rapid.x), не задана скорость ускоренного хода по Z (machine.1.rapid.z), "
                                                   "не задана наибольшая подача (machine.1.feed_limit), не задана безопасная высота Z "
                                                   "(machine.1.safe_z)\n"))
        << bare.console;
    // A time that cannot be worked out must not appear as zero.
    EXPECT_EQ(std::string::npos, bare.console.find("время на станке 0"));
}

// Status 2 is for values wrong in themselves or unfit for each other, status 3 for a profile that
// cannot be found, read or understood.
TEST_F(CheckProgram, MachineOptionsRefusedWithTheirStatus) {
    writeFile(temp.path() / "shop.toml", kShop);
    // The unknown key stands on the second line, which is the line number the message must give.
    writeFile(temp.path() / "bad.toml", "[machine.1]\nspeed = 1\n");
    fs::create_directory(temp.path() / "folder.toml");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* error;  // the start of standard error
    };
    // T9 gives 2 although its profile is read without trouble, because the wrong value is the one
    // on the command line. The -6 must be taken as the diameter's value and not as another option.
    // In the corner row the radius 4 exceeds half the diameter, 6 / 2 = 3.
    const Case cases[] = {
        {{"--stock", "X0:10,Y0:10"}, 2, "kvadrix-check: заготовка X0:10,Y0:10: нет размеров по Z;"},
        {{"--stock", "X10:0,Y0:10,Z0:1"}, 2, "kvadrix-check: заготовка X10:0,Y0:10,Z0:1: по X начало 10 не меньше конца 0;"},
        {{"--profile", "shop.toml", "--tool", "T9"}, 2,
         "kvadrix-check: инструмента T9 нет в таблице инструментов (machine.1.tools.T9)\n"},
        {{"--tool-diameter", "-6"}, 2, "kvadrix-check: диаметр инструмента - число больше нуля, а не '-6'\n"},
        {{"--tool-shape", "cone"}, 2, "kvadrix-check: форма инструмента - flat, ball, corner или corner:R"},
        {{"--tool-shape", "ball:1"}, 2, "kvadrix-check: форма инструмента - flat, ball, corner или corner:R"},
        {{"--tool-diameter", "6", "--tool-shape", "corner:4"}, 2,
         "kvadrix-check: радиус на углу 4 больше половины диаметра инструмента 6\n"},
        {{"--fix", "--profile", "shop.toml"}, 2, "kvadrix-check: --profile, --stock, --tool"},
        {{"--profile", "none.toml"}, 3, "kvadrix-check: none.toml: файл описания станков не найден\n"},
        {{"--profile", "folder.toml"}, 3, "kvadrix-check: folder.toml: файл описания станков не читается\n"},
        {{"--profile", "bad.toml"}, 3, "kvadrix-check: bad.toml:2: неизвестный ключ machine.1.speed\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-m", "1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back("clean.up");
        RunResult run = check(arguments);
        EXPECT_EQ(c.status, run.status) << c.arguments.back() << run.errors;
        // Only the start is compared, so a message may go on with a hint. Rows that end in a line
        // break fix their first line completely.
        EXPECT_TRUE(run.errors.starts_with(c.error)) << c.arguments.back() << "\n gave: " << run.errors;
        EXPECT_EQ("", run.console);
    }
}

}  // namespace
}  // namespace kvadrix::test
