// The built kvadrix-plot: its command line, its pictures of the bundled
// examples (well-formed XML, checked with xmllint when it is installed), the
// list of arcs to review, and files that are not Kvadrix's CLDATA.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Run.h"
#include "SvgPath.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

// Runs the built kvadrix-plot as a separate process and judges it by what a user sees: exit
// status, console text, error text and the files it leaves behind. The tests put small CLDATA
// files or part programs in a fresh work folder, or name a bundled example, run the program
// through the fixture's plot(), and read the result back. Pictures are checked through their path
// points and xmllint, review pages by cutting the JSON out of the HTML and parsing it. The
// statuses expected are 0 for success, even when arcs are listed for review, 2 for a wrong command
// line and 3 for a file that cannot be read or written.
const fs::path kPlot = KVADRIX_PLOT_PROGRAM;
const std::string kHead = "3 3##\r\n      TOOLNO/T1\r\n";
const std::string kFini = "      FINI";
const char* const kExamples[] = {"vf11-bracket", "fcqv-plate", "ma655-cover"};

// The CLDATA of an example is its name with _t.dat; the part program of the same example ends in
// .up and is what the page tests read.
fs::path exampleOutput(const std::string& name) { return fs::path(KVADRIX_EXAMPLES_DIR) / (name + "_t.dat"); }

// xmllint from the PATH, or empty.
fs::path xmllint() {
    const char* path = std::getenv("PATH");
    // With PATH unset the two usual system folders are searched. An empty entry in PATH gives the
    // bare name xmllint, which is looked for in the current directory.
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        fs::path candidate = fs::path(folder) / "xmllint";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Fails the test unless xmllint reads the file as well-formed XML.
void expectWellFormed(const fs::path& svg) {
    // GTEST_SKIP returns from this helper only. The calling test goes on with its remaining checks
    // and is reported as skipped unless one of them fails.
    fs::path lint = xmllint();
    if (lint.empty()) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils): well-formedness unchecked";
    // --noout stops xmllint from printing the document back; the exit status is what tells whether
    // it parsed.
    RunResult run = runCommand(lint, {"--noout", svg.string()}, svg.parent_path());
    EXPECT_EQ(0, run.status) << svg << ":\n" << run.errors;
}

// The data of a review page: the JSON text of its data element.
std::string pageDataText(const std::string& page) {
    const std::string begin = "<script type=\"application/json\" id=\"kvadrix-data\">";
    // A page without the data element gives an empty string, which pageData() then fails to parse,
    // so the test fails with a JSON exception instead of passing on no data.
    std::size_t at = page.find(begin);
    if (at == std::string::npos) return "";
    at += begin.size();
    // The text ends at the first closing tag, as it would in a browser. Program text that reached
    // the page with a raw closing tag would therefore cut the JSON short and show up here. With no
    // closing tag at all, substr takes the rest of the page.
    return page.substr(at, page.find("</script>", at) - at);
}

nlohmann::json pageData(const std::string& page) { return nlohmann::json::parse(pageDataText(page)); }

// Each test gets its own fixture and so its own work folder. Relative names in the arguments, such
// as a.svg, are read back from work, so inputs have to be written there before plot() is called.
class Plot : public testing::Test {
protected:
    Plot() {
        work = temp.path() / "work";
        fs::create_directory(work);
    }
    // A run that hangs is reported here, so the tests themselves look only at the status and the
    // output.
    RunResult plot(const std::vector<std::string>& arguments, const std::string& input = "") {
        RunResult run = runCommand(kPlot, arguments, work, input);
        EXPECT_FALSE(run.timedOut);
        return run;
    }
    TempDir temp;
    fs::path work;
};

TEST_F(Plot, DrawsEveryBundledExampleWithNothingToReview) {
    for (const char* example : kExamples) {
        SCOPED_TRACE(example);
        std::string cldata = readFile(exampleOutput(example));
        RunResult run = plot({exampleOutput(example).string()});
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.errors);
        expectThinnedPath(cldataPoints(cldata), run.console);
        // xmllint is given a file name, so the picture taken from the console is saved first.
        writeFile(work / "picture.svg", run.console);
        expectWellFormed(work / "picture.svg");
    }
}

// The picture in the README is the one kvadrix-plot draws now.
TEST_F(Plot, TheReadmePictureIsCurrent) {
    RunResult run = plot({exampleOutput("vf11-bracket").string()});
    EXPECT_EQ(0, run.status);
    // Compared with EXPECT_TRUE so that a mismatch prints the command that redraws the picture and
    // not two whole SVG texts.
    EXPECT_TRUE(readFile(KVADRIX_DOCS_DIR "/example.svg") == run.console)
        << "docs/example.svg is stale: kvadrix-plot -o docs/example.svg examples/vf11-bracket_t.dat";
}

TEST_F(Plot, WritesTheSamePictureToAFile) {
    RunResult toOutput = plot({exampleOutput("fcqv-plate").string()});
    // Three spellings of the same request: the short key with a separate value, the long key
    // joined by = and placed after the input, and the long key with -- closing the options before
    // the input name.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-o", "a.svg", exampleOutput("fcqv-plate").string()},
          std::vector<std::string>{exampleOutput("fcqv-plate").string(), "--output=b.svg"},
          std::vector<std::string>{"--output", "c.svg", "--", exampleOutput("fcqv-plate").string()}}) {
        RunResult run = plot(arguments);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.console);
    }
    for (const char* name : {"a.svg", "b.svg", "c.svg"}) EXPECT_EQ(toOutput.console, readFile(work / name)) << name;
    RunResult fromInput = plot({"-"}, readFile(exampleOutput("fcqv-plate")));
    EXPECT_EQ(0, fromInput.status);
    // For standard input only the cutter path is compared, not the whole text of the picture.
    EXPECT_EQ(pathPoints(toOutput.console, "cutter-path"), pathPoints(fromInput.console, "cutter-path"));
}

// "-o -" is standard output, for the picture and the page alike.
TEST_F(Plot, WritesToStandardOutputForADash) {
    RunResult plain = plot({exampleOutput("fcqv-plate").string()});
    RunResult dash = plot({"-o", "-", exampleOutput("fcqv-plate").string()});
    EXPECT_EQ(0, dash.status);
    EXPECT_EQ(plain.console, dash.console);
    RunResult page = plot({"--html", "-m", "2", "--output=-", KVADRIX_EXAMPLES_DIR "/fcqv-plate.up"});
    EXPECT_EQ(0, page.status) << page.errors;
    // The doctype must be at position 0: when the page goes to standard output, nothing may be
    // printed before it.
    EXPECT_EQ(0u, page.console.find("<!DOCTYPE html>"));
    // A dash taken as an ordinary name would leave a file called "-" in the work folder.
    EXPECT_FALSE(fs::exists(work / "-"));
}

// The reader takes blanks around every record, the header's too, however
// large the file is.
TEST_F(Plot, TakesAHeaderAfterABlankInSmallAndLargeFiles) {
    std::string points;
    // About 31 bytes a record, some 618,000 bytes in all, against 30 bytes for the single FROM/
    // record of the small case.
    for (int i = 0; i < 20000; ++i) points += "      GOTO/" + std::to_string(i % 100) + ".000,1.000,0.000\r\n";
    for (const std::string& body : {std::string("      FROM/1.000,2.000,3.000\r\n"), points}) {
        writeFile(work / "b_t.dat", " 3 3##\r\n      TOOLNO/T1\r\n" + body + kFini);
        RunResult run = plot({"-o", "b.svg", "b_t.dat"});
        EXPECT_EQ(0, run.status) << body.size() << " bytes: " << run.errors;
    }
}

// A comment that would end the page's script, in UTF-8 and in code page 866,
// stays text of the listing.
// The page carries each finding's severity, and --select, --ignore and
// --severity choose its findings as they choose kvadrix-check's.
TEST_F(Plot, ThePageShowsTheFindingsChosen) {
    writeFile(work / "p.up", "G1 X10 Y0 F200\nG3 X0 Y-10 I0 J0\nG1 X1 K5\nG17 X2\n");
    // --severity is a threshold: warning keeps errors and warnings and drops the note. A code
    // named by both --select and --ignore is left out, so the third case keeps only the
    // unread-code note.
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{}, {"error", "error", "warning", "note"}},
        {{"--severity=warning"}, {"error", "error", "warning"}},
        {{"--select=unread-code,unread-word", "--ignore=unread-word"}, {"note"}},
    };
    for (const auto& [choice, severities] : cases) {
        std::vector<std::string> arguments = {"--html", "-m", "1", "-o", "p.html"};
        arguments.insert(arguments.end(), choice.begin(), choice.end());
        arguments.push_back("p.up");
        RunResult run = plot(arguments);
        EXPECT_EQ(0, run.status) << run.errors;
        std::vector<std::string> shown;
        nlohmann::json data = pageData(readFile(work / "p.html"));
        // A finding on the page is an array: the program line at 0, the code at 1, the message at
        // 2 and the severity at 3. The other page tests rely on the same order.
        for (const auto& finding : data["original"]["findings"]) shown.push_back(finding[3]);
        EXPECT_EQ(severities, shown) << testing::PrintToString(choice);
    }
    EXPECT_EQ(2, plot({"--severity=error", "p.up"}).status) << "only for the page";
}

// The page is checked on the machine as kvadrix-check checks it: the travel
// and safe Z of the profile, the stock of --stock or of the profile.
TEST_F(Plot, ThePageListsTheMachinesFindings) {
    writeFile(work / "shop.toml",
              "[machine.1]\nsafe_z = 5\ntravel = { x_min = 0, x_max = 500, y_min = 0, y_max = 100, z_min = -50, z_max = 30 }\n"
              "stock = { x_min = 0, x_max = 50, y_min = 0, y_max = 50, z_min = -10, z_max = 0 }\n"
              "[machine.1.tools.T1]\ndiameter = 6\nshape = \"flat\"\n");
    writeFile(work / "empty.toml", "");
    // Into the profile's stock, beyond the travel, below the safe Z, into the
    // stock of --stock, below the profile's stock's bottom.
    writeFile(work / "p.up", "G0 X25 Y25 Z20\nG0 Z-1\nG0 Z20\nG0 X-1\nG0 X80 Y25\nG0 Z4\nG0 X90\nG0 Z-1\nG0 Z20\nG0 X25\n"
                             "G1 Z-10.5 F100\n");
    struct Case {
        std::vector<std::string> machine;
        std::vector<std::string> codes;  // line:code of every machine finding on the page
    } cases[] = {
        {{"--profile", "shop.toml"}, {"2:rapid-into-stock", "4:out-of-travel", "7:rapid-below-safe-z", "11:cut-below-stock"}},
        {{"--profile", "shop.toml", "--tool", "T1"},
         {"2:rapid-into-stock", "4:out-of-travel", "7:rapid-below-safe-z", "11:cut-below-stock"}},
        {{"--profile", "shop.toml", "--stock", "X60:100,Y0:50,Z-20:0", "--tool", "T1"},
         {"4:out-of-travel", "7:rapid-below-safe-z", "8:rapid-into-stock"}},
        {{"--profile", "empty.toml", "--stock", "X60:100,Y0:50,Z-20:0", "--tool-diameter", "6", "--tool-shape", "ball"},
         {"8:rapid-into-stock"}},
        {{"--profile", "empty.toml"}, {}},
    };
    // The page also carries findings that have nothing to do with the machine; only these four
    // codes are compared. A new machine check has to be added here or the test will not see it.
    const std::vector<std::string> machineCodes = {"out-of-travel", "rapid-into-stock", "rapid-below-safe-z", "cut-below-stock"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.machine));
        std::vector<std::string> arguments = {"--html", "-m", "1", "-o", "p.html"};
        arguments.insert(arguments.end(), c.machine.begin(), c.machine.end());
        arguments.push_back("p.up");
        RunResult run = plot(arguments);
        ASSERT_EQ(0, run.status) << run.errors;
        nlohmann::json data = pageData(readFile(work / "p.html"));
        std::vector<std::string> shown;
        for (const auto& finding : data["original"]["findings"]) {
            std::string code = finding[1];
            if (std::count(machineCodes.begin(), machineCodes.end(), code) > 0) {
                shown.push_back(std::to_string(finding[0].get<long>()) + ":" + code);
            }
        }
        EXPECT_EQ(c.codes, shown);
        // The names are matched whole, so --tool-diameter does not count as --tool. In the cases
        // above it comes together with --tool-shape, which does count.
        bool tool = std::count(c.machine.begin(), c.machine.end(), "--tool") + std::count(c.machine.begin(), c.machine.end(), "--tool-shape") > 0;
        // Indexing a non-const JSON object adds a null for a missing key, so a page without a
        // stock entry and one with a null entry both count as no stock. The first case has a stock
        // in its profile but no tool, and expects null.
        EXPECT_EQ(tool, !data["stock"].is_null()) << "the stock is cut when a tool is given";
    }
}

// The brackets and U+2028 are expected as JSON escapes, which parse back to the same characters,
// while Cyrillic letters stay as UTF-8. The second case is not valid UTF-8 and must arrive
// converted from code page 866: 94 E0 becomes D0 A4 D1 80.
TEST_F(Plot, KeepsAnyProgramTextInsideThePageData) {
    const std::pair<std::string, std::string> cases[] = {
        {"</script><b>\xd0\xa4\xe2\x80\xa8", "\\u003c/script\\u003e\\u003cb\\u003e\xd0\xa4\\u2028"},
        {"</SCRIPT>\x94\xe0", "\\u003c/SCRIPT\\u003e\xd0\xa4\xd1\x80"},  // Фр in code page 866
    };
    for (const auto& [comment, escaped] : cases) {
        writeFile(work / "p.up", "G1 X1 Y1 (" + comment + ")\r\nG1 X2\r\n");
        RunResult run = plot({"--html", "-m", "1", "-o", "p.html", "p.up"});
        EXPECT_EQ(0, run.status) << run.errors;
        std::string data = pageDataText(readFile(work / "p.html"));
        // HTML matches the closing tag in either case, but pageDataText() finds only the
        // lower-case one, so the upper-case comment is caught by this check and not by a shortened
        // text.
        EXPECT_EQ(std::string::npos, data.find('<'));
        EXPECT_NE(std::string::npos, data.find(escaped)) << escaped;
        // The data must still parse, and the CRLF line ends must not add entries: two blocks give
        // two lines.
        EXPECT_EQ(2u, pageData(readFile(work / "p.html"))["original"]["listing"].size());
    }
}

// With --fix the page carries the mended copy: its listing, its path and the
// original's lines it changed, with the findings the mend took away.
TEST_F(Plot, PutsTheMendedCopyBesideTheOriginal) {
    writeFile(work / "p.up", "G1 X10 Y0 F100\nG3 X-10 Y0 I0 J0 (half a turn)\nG1 X-10 Y-5\n");
    RunResult run = plot({"--html", "--fix", "-m", "1", "-o", "p.html", "p.up"});
    EXPECT_EQ(0, run.status) << run.errors;
    nlohmann::json data = pageData(readFile(work / "p.html"));
    // The mended copy is named after the program, with _fix before the extension.
    EXPECT_EQ("p_fix.up", data["mendedName"]);
    EXPECT_EQ(3u, data["original"]["listing"].size());
    // The half turn is split in two quarters; the lines around it stay.
    const nlohmann::json& mended = data["mended"]["listing"];
    // An assertion and not an expectation, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(4u, mended.size());
    EXPECT_EQ("G1 X10 Y0 F100", mended[0]);
    EXPECT_EQ("G1 X-10 Y-5", mended[3]);
    ASSERT_EQ(1u, data["changes"].size());
    const nlohmann::json& change = data["changes"][0];
    EXPECT_EQ(2, change[0]);  // line 2 became lines 2 and 3
    EXPECT_EQ(2, change[1]);
    EXPECT_EQ(2, change[2]);
    EXPECT_FALSE(change[3].empty());
    EXPECT_TRUE(pageData(readFile(work / "p.html"))["original"]["findings"].size() > 0);

    RunResult plain = plot({"--html", "-m", "1", "-o", "q.html", "p.up"});
    // Without --fix or --against the page has no copy to set beside the program.
    EXPECT_TRUE(pageData(readFile(work / "q.html"))["mended"].is_null());

    // A copy changed by hand: its changed lines are what a line diff finds.
    writeFile(work / "c.up", "G1 X10 Y0 F100\nG3 X0 Y10 I0 J0\nG3 X-10 Y0 I0 J0\nG1 X-10 Y-5\nM30\n");
    RunResult against = plot({"--html", "--against", "c.up", "-m", "1", "-o", "c.html", "p.up"});
    EXPECT_EQ(0, against.status) << against.errors;
    // Assigning data anew ends the life of what mended and change refer to, so neither may be used
    // from here on.
    data = pageData(readFile(work / "c.html"));
    EXPECT_EQ("c.up", data["mendedName"]);
    EXPECT_EQ(5u, data["mended"]["listing"].size());
    EXPECT_EQ(R"([[2,2,2,[]],[3,4,2,[]]])", data["changes"].dump());  // line 2 became two lines; M30 came after line 3
}

// With --fix, a finding whose mend the copy left undone says so on the
// page, and why: here a carried centre beside a G1 whose proof failed.
TEST_F(Plot, FindingsOfMendsLeftUndoneSaySo) {
    writeFile(work / "u.up", "G1 X10 Y0\nG3 X0 Y10 I0 J0\nG0 X0 Y20\nX0 Y30\n");
    const std::string carried = "в блоке дуги нет слов I и J: центр взят из прежних блоков";
    // With --fix the usual message is kept whole inside a longer one that adds why the line was
    // left as it is. Without --fix the plain message must appear unchanged.
    const std::string undone = "не исправлено: " + carried + "; перевод исправленной копии не подтвердил правку: строка оставлена как есть";
    for (bool fix : {true, false}) {
        std::vector<std::string> arguments{"--html", "-m", "1", "-o", "u.html", "u.up"};
        if (fix) arguments.insert(arguments.begin(), "--fix");
        RunResult run = plot(arguments);
        EXPECT_EQ(0, run.status) << run.errors;
        // Copied, not bound by reference: the parsed page is a temporary that is gone at the end
        // of this statement.
        const nlohmann::json findings = pageData(readFile(work / "u.html"))["original"]["findings"];
        auto onLine3 = std::find_if(findings.begin(), findings.end(),
                                    [](const auto& f) { return f[0] == 3 && f[1] == "centre-carried"; });
        ASSERT_NE(findings.end(), onLine3) << findings.dump();
        EXPECT_EQ(fix ? undone : carried, (*onLine3)[2]) << fix;
    }
}

// The page of a part program read from standard input, for either edition.
TEST_F(Plot, WritesThePageOfAProgramOnStandardInput) {
    std::string program = readFile(KVADRIX_EXAMPLES_DIR "/ma655-cover.up");
    // The first round passes --html twice, so it also shows that repeating this flag is accepted
    // and leaves the current edition chosen.
    for (const char* legacy : {"--html", "--legacy"}) {
        RunResult run = plot({"--html", legacy, "-m", "3", "-o", "page.html", "-"}, program);
        EXPECT_EQ(0, run.status) << run.errors;
        nlohmann::json data = pageData(readFile(work / "page.html"));
        EXPECT_EQ("стандартный ввод", data["name"]);
        // legacy is a C string; making one side a std::string compares the characters and not the
        // addresses.
        EXPECT_EQ(legacy == std::string("--legacy"), data["legacy"].get<bool>());
    }
}

TEST_F(Plot, ListsTheArcsToReviewOnStandardError) {
    // A quarter arc whose end point is 0.5 off its circle, then a semicircle in one block.
    writeFile(work / "b_t.dat",
              kHead +
                  "      FROM/0.000,0.000,0.000\r\n"
                  "      GOTO/20.000,0.000,0.000\r\n"
                  "      SURFACE/20.000,10.000,0.000,0.00,0.00,1.00,10.000\r\n"
                  "      GOTO/21.262,0.080,0.000\r\n      GOTO/22.503,0.318,0.000\r\n      GOTO/23.705,0.712,0.000\r\n"
                  "      GOTO/24.847,1.253,0.000\r\n      GOTO/25.912,1.935,0.000\r\n      GOTO/26.882,2.745,0.000\r\n"
                  "      GOTO/27.743,3.672,0.000\r\n      GOTO/28.479,4.699,0.000\r\n      GOTO/29.081,5.811,0.000\r\n"
                  "      GOTO/29.536,6.991,0.000\r\n      GOTO/29.840,8.218,0.000\r\n      GOTO/29.986,9.474,0.000\r\n"
                  "      GOTO/30.500,10.000,0.000\r\n"
                  "      GOTO/30.500,30.000,0.000\r\n"
                  "      SURFACE/20.500,30.000,0.000,0.00,0.00,1.00,10.000\r\n"
                  "      GOTO/10.500,30.000,0.000\r\n"
                  "      GOTO/0.000,0.000,0.000\r\n" +
                  kFini);
    RunResult run = plot({"-o", "b.svg", "b_t.dat"});
    // Arcs to review are advice: the status stays 0 and the picture is still written.
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(
        "kvadrix-plot: b_t.dat: дуг, на которые стоит взглянуть еще раз: 2\n"
        "b_t.dat:5: warning: дуга G3 с центром 20.000,10.000 и радиусом 10.000: ее конечная точка 30.500,10.000 "
        "(строка 18) отстоит от окружности на 0.500\n"
        "b_t.dat:20: warning: дуга G3 с центром 20.500,30.000 и радиусом 10.000: перед ее конечной точкой "
        "10.500,30.000 (строка 21) нет ни одной точки аппроксимации; дуга больше четверти?\n",
        run.errors);
    std::string svg = readFile(work / "b.svg");
    // The picture labels each listed arc with the same line number as the warning, so the two can
    // be matched.
    EXPECT_NE(std::string::npos, svg.find(">строка 5</text>"));
    EXPECT_NE(std::string::npos, svg.find(">строка 20</text>"));
    expectWellFormed(work / "b.svg");
}

TEST_F(Plot, KeepsAnyToolNameWellFormed) {
    // The tool name mixes markup characters, code page 866 letters, the sequence ]]> that XML text
    // may not contain, and a control byte that XML 1.0 does not allow even as a character
    // reference. The file names carry markup characters as well.
    writeFile(work / "a&<b>_t.dat", "3 3##\r\n      TOOLNO/<&\x94\xe0\xa5\xa7\xa0\x01]]>\"'\r\n      FROM/1.000,2.000,3.000\r\n" + kFini);
    RunResult run = plot({"-o", "&<odd>.svg", "a&<b>_t.dat"});
    EXPECT_EQ(0, run.status) << run.errors;
    expectWellFormed(work / "&<odd>.svg");
}

TEST_F(Plot, DrawsAMillionPoints) {
    std::string text = kHead;
    // A record has at most 35 characters, so a million of them fit in the 40 MiB reserved and the
    // string does not grow on the way. The same length, with its closing zero, fits in record.
    text.reserve(40u << 20);
    char record[64];
    constexpr int kPoints = 1000000;
    for (int i = 0; i < kPoints; ++i) {
        std::snprintf(record, sizeof record, "      GOTO/%d.000,%d.500,-1.000\r\n", i % 1000, i / 1000);
        text += record;
    }
    writeFile(work / "m_t.dat", text + kFini);
    RunResult run = plot({"-o", "m.svg", "m_t.dat"});
    EXPECT_EQ(0, run.status) << run.errors;
    std::vector<PointText> path = pathPoints(readFile(work / "m.svg"), "cutter-path");
    // Neighbouring points are at least 1 apart, far enough for the picture's thinning to keep them
    // all, so the count must be exact. The last, i = 999999, is 999 in X and 999.5 in Y. The
    // assertion also guards path.back() against an empty path.
    ASSERT_EQ(std::size_t(kPoints), path.size());
    EXPECT_EQ(PointText("999.000", "999.500"), path.back());
}

TEST_F(Plot, ExplainsItselfAndRefusesAWrongCommandLine) {
    RunResult help = plot({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.console.find(std::string("Использование: kvadrix-plot [-o РИСУНОК.svg] ФАЙЛ_t.dat")));
    EXPECT_NE(std::string::npos,
              help.console.find(std::string("kvadrix-plot --html -m СТАНОК [--legacy] [--fix | --against КОПИЯ]\n")));

    struct Wrong {
        std::vector<std::string> arguments;
        const char* message;
    };
    // None of the files named here exists in the work folder. Status 2, and not the 3 of an
    // unreadable file, shows that the command line is refused before its files are opened. Keys
    // that belong to the page are refused without --html, and a corner radius of 4 fails because
    // half of diameter 6 is 3.
    const Wrong wrongs[] = {
        {{}, "не указан файл CLDATA"},
        {{"-x", "a_t.dat"}, "неизвестный ключ -x"},
        {{"a_t.dat", "b_t.dat"}, "рисуется только один файл CLDATA"},
        {{"a_t.dat", "-o"}, "ключу -o нужно значение"},
        {{"-o", "a.svg", "-o", "b.svg", "a_t.dat"}, "назван дважды"},
        {{"--output=", "a_t.dat"}, "пустое имя"},
        {{"--html", "a.up"}, "--html нужен станок"},
        {{"-m", "1", "a_t.dat"}, "ключи --html"},
        {{"--legacy", "a_t.dat"}, "ключи --html"},
        {{"--html", "-m", "1"}, "не указан файл программы"},
        {{"--fix", "a_t.dat"}, "ключи --html"},
        {{"--against", "b.up", "a_t.dat"}, "ключи --html"},
        {{"--html", "--fix", "--against", "b.up", "-m", "1", "a.up"}, "нужен один"},
        // The machine options, read by the core as kvadrix-check reads them.
        {{"--html", "-m", "1", "--stock", "X0:10,Y0:10", "a.up"}, "заготовка X0:10,Y0:10: нет размеров по Z;"},
        {{"--html", "-m", "1", "--tool-diameter", "-6", "a.up"}, "диаметр инструмента - число больше нуля, а не '-6'"},
        {{"--html", "-m", "1", "--tool-shape", "cone", "a.up"}, "форма инструмента - flat, ball, corner или corner:R"},
        {{"--html", "-m", "1", "--tool-diameter", "6", "--tool-shape", "corner:4", "a.up"},
         "радиус на углу 4 больше половины диаметра инструмента 6"},
        {{"--profile", "shop.toml", "a_t.dat"}, "ключи --html"},
        {{"--html", "-m", "1", "--stock", "X0:10,Y0:10,Z-1:0", "a.up"}, "--stock нужен инструмент"},
    };
    for (const Wrong& wrong : wrongs) {
        RunResult run = plot(wrong.arguments);
        EXPECT_EQ(2, run.status) << wrong.message;
        EXPECT_NE(std::string::npos, run.errors.find(std::string(wrong.message))) << run.errors;
        // Besides the reason, each refusal must point the user to --help.
        EXPECT_NE(std::string::npos, run.errors.find("--help")) << run.errors;
        EXPECT_EQ("", run.console);
    }
}

std::string randomBytes(std::size_t size) {
    // The seed is fixed, so the bytes are the same on each run and a failure can be repeated.
    std::mt19937 random(99);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = char(random());
    return bytes;
}

TEST_F(Plot, RefusesWhatIsNotKvadrixCldataWithAClearMessage) {
    struct Bad {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string whole = readFile(exampleOutput("ma655-cover"));
    // Messages are given only as far as they are certain: for the half file just the name, since
    // the line at fault depends on where the cut falls. The file without FINI is cut at the last
    // occurrence of that word, and the huge number has 501 digits before its point.
    const Bad bads[] = {
        {"empty_t.dat", "", "kvadrix-plot: empty_t.dat: файл пуст"},
        {"garbage_t.dat", randomBytes(3 << 20), "kvadrix-plot: garbage_t.dat:1: "},
        {"part.up", "%\r\nN1 G1 X10 F100\r\n", "kvadrix-plot: part.up:1: первая строка \"%\", а не \"3 3##\": это не файл CLDATA, записанный Kvadrix"},
        {"cut_t.dat", whole.substr(0, whole.size() / 2), "kvadrix-plot: cut_t.dat:"},
        {"nofini_t.dat", whole.substr(0, whole.rfind("FINI")), "кончается без FINI"},
        {"huge_t.dat", kHead + "      GOTO/9" + std::string(500, '9') + ".000,0.000,0.000\r\n" + kFini, "huge_t.dat:3: в записи GOTO/ число"},
    };
    for (const Bad& bad : bads) {
        writeFile(work / bad.name, bad.bytes);
        RunResult run = plot({"-o", "never.svg", bad.name});
        EXPECT_EQ(3, run.status) << bad.name;
        EXPECT_EQ(0u, run.errors.find("kvadrix-plot: ")) << run.errors;
        EXPECT_NE(std::string::npos, run.errors.find(bad.message)) << run.errors;
        // Even three megabytes of noise must give a single line, so no stray line breaks from the
        // input may get into the message.
        EXPECT_EQ(1, std::count(run.errors.begin(), run.errors.end(), '\n')) << "one line: " << run.errors;
        // Refused input must leave no output file, not even an empty one.
        EXPECT_FALSE(fs::exists(work / "never.svg")) << bad.name;
    }
    fs::create_directory(work / "folder_t.dat");
    RunResult folder = plot({"folder_t.dat"});
    EXPECT_EQ(3, folder.status);
    EXPECT_NE(std::string::npos, folder.errors.find(std::string("folder_t.dat: это каталог"))) << folder.errors;
    RunResult program = plot({"--html", "-m", "1", "-o", "never.html", "missing.up"});
    EXPECT_EQ(3, program.status);
    EXPECT_NE(std::string::npos, program.errors.find(std::string("missing.up: не удалось прочитать: нет такого файла")))
        << program.errors;
    EXPECT_FALSE(fs::exists(work / "never.html"));
    writeFile(work / "huge.up", "G1 X10 Y0 F100\n");
    fs::resize_file(work / "huge.up", (std::uintmax_t(256) << 20) + 1);  // past the page's 256 MiB, sparse: nothing is read
    RunResult huge = plot({"--html", "-m", "1", "-o", "never.html", "huge.up"});
    EXPECT_EQ(3, huge.status);
    EXPECT_EQ("kvadrix-plot: huge.up: файл больше 256 МиБ: слишком велик, чтобы его рисовать\n", huge.errors);
    EXPECT_FALSE(fs::exists(work / "never.html"));
    RunResult missing = plot({"missing_t.dat"});
    EXPECT_EQ(3, missing.status);
    EXPECT_NE(std::string::npos, missing.errors.find(std::string("missing_t.dat: не удалось открыть: нет такого файла")))
        << missing.errors;
    EXPECT_EQ("", missing.console);
}

TEST_F(Plot, ReportsAPictureThatCannotBeWritten) {
    // Writing to /dev/full fails as if the disk were full although opening it succeeds, so this
    // reaches the write error. The folder given as output below reaches the other one, failure to
    // create the file. Where the device is missing, the skip ends the whole test, the folder case
    // included.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    RunResult run = plot({"-o", "/dev/full", exampleOutput("vf11-bracket").string()});
    EXPECT_EQ(3, run.status);
    EXPECT_NE(std::string::npos, run.errors.find(std::string("/dev/full: не удалось записать: нет места на диске"))) << run.errors;
    RunResult folder = plot({"-o", work.string(), exampleOutput("vf11-bracket").string()});
    EXPECT_EQ(3, folder.status);
    EXPECT_NE(std::string::npos, folder.errors.find(std::string("не удалось создать: это каталог"))) << folder.errors;
}

}  // namespace
}  // namespace kvadrix::test
