// kvadrix-batch end to end: the files it writes against the dialogue's own
// for every golden case and example, its messages and exit statuses, and a
// batch interrupted by SIGINT.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Dialogue.h"
#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

// Used both through runCommand and, in the interrupt test, by execv, which does no PATH search and
// so needs a real path here.
const fs::path kBatch = KVADRIX_BATCH_PROGRAM;

// Gives at least 4 because hardware_concurrency may return 0 or a small number, and the parallel
// run would then test little. A machine with 2 cores gets 4 jobs, one with 16 gets 16.
int cores() { return static_cast<int>(std::max(4u, std::thread::hardware_concurrency())); }

// A dialogue run to compare with: the files the operator has, the answers.
struct DialogueCase {
    std::string name;
    fs::path inputs;  // a folder whose contents are copied, or one file
    std::string answers;
    // Picks KVADRIX_LEGACY_PROGRAM for the dialogue and adds --legacy to the batch, so both sides
    // of a comparison run in the same mode.
    bool legacy = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DialogueCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const DialogueCase& c, std::ostream* out) { *out << c.name << (c.legacy ? " (legacy)" : ""); }

// A golden case whose recorded run, of either edition, wrote a file.
bool convertsSomething(const fs::path& golden) {
    // One recorded file from either program is enough; dialogueCases then makes the case for both
    // modes. Cases without such a file are left out because the comparison test demands that the
    // dialogue writes something.
    for (const char* program : {"kvadrix", "kvadrix-legacy"}) {
        if (!regularFiles(golden / program / "files").empty()) return true;
    }
    return false;
}

// Runs while the tests are being registered, before a test body starts, so an unreadable folder
// here stops the whole test program. Every accepted folder or example is listed twice, once plain
// and once legacy.
std::vector<DialogueCase> dialogueCases() {
    std::vector<DialogueCase> cases;
    for (bool legacy : {false, true}) {
        for (const auto& entry : fs::directory_iterator(KVADRIX_GOLDEN_DIR)) {
            if (!convertsSomething(entry.path())) continue;
            cases.push_back({"golden_" + entry.path().filename().string(), entry.path() / "in",
                             readFile(entry.path() / "answers"), legacy});
        }
        for (const auto& entry : fs::directory_iterator(KVADRIX_EXAMPLES_DIR)) {
            if (entry.path().extension() != ".answers") continue;
            // A copy, because replace_extension changes the path in place while entry.path() is
            // still needed for reading the answers. For "part.answers" the case is named
            // "example_part" and its input is "part.up".
            fs::path program = entry.path();
            cases.push_back({"example_" + program.stem().string(), program.replace_extension(".up"),
                             readFile(entry.path()), legacy});
        }
    }
    // Directory iteration has no defined order, so sorting keeps the test order the same from run
    // to run. Equal names are told apart by legacy, with false first.
    std::sort(cases.begin(), cases.end(), [](const DialogueCase& a, const DialogueCase& b) {
        return std::pair(a.name, a.legacy) < std::pair(b.name, b.legacy);
    });
    return cases;
}

// Each run gets a fresh copy, since outputs land beside the inputs and would otherwise mix between
// runs. If the input path does not exist, the folder stays empty and no error is raised here.
void copyInputs(const DialogueCase& c, const fs::path& to) {
    fs::create_directories(to);
    if (fs::is_directory(c.inputs)) {
        // Copies the contents of the folder, not the folder itself. copy_symlinks recreates a link
        // as a link instead of copying what it points to.
        fs::copy(c.inputs, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    } else if (fs::exists(c.inputs)) {
        fs::copy(c.inputs, to / c.inputs.filename());
    }
}

// The answers as the dialogue itself reads them.
struct Answers {
    std::string file, tool;
    int machine = 0;
};

// Takes the text by value because fmemopen wants a writable buffer that outlives the stream. The
// reads must keep the order file, machine, tool, since each one continues where the last stopped.
Answers readAnswers(std::string text) {
    // The extra byte is the string's terminating null, so even empty answers give a buffer of
    // nonzero length.
    std::FILE* stream = fmemopen(text.data(), text.size() + 1, "r");
    AnswerReader reader(stream);
    Answers answers;
    answers.file = reader.readToken();
    answers.machine = reader.readNumber(0);
    answers.tool = reader.readToken();
    std::fclose(stream);
    return answers;
}

// The files under `folder` that `run` creates or changes there.
template <typename Run>
std::map<std::string, std::string> filesWritten(const fs::path& folder, Run run) {
    // The snapshot has to be taken before run is called, or new files would count as old ones. The
    // callers' lambdas also store the RunResult by reference, so it is valid only after this
    // function returns.
    auto before = regularFiles(folder);
    run();
    return changedFiles(before, regularFiles(folder));
}

class SameFilesAsTheDialogue : public testing::TestWithParam<DialogueCase> {};

// The dialogue's output is the reference; the batch must reproduce it byte for byte, first for a
// single file and then for many copies converted in parallel. The three runs work in separate
// folders under one temporary directory.
TEST_P(SameFilesAsTheDialogue, OneAtATimeAndManyAtOnce) {
    const DialogueCase& c = GetParam();
    TempDir temp;
    fs::path dialogueDir = temp.path() / "dialogue";
    copyInputs(c, dialogueDir);
    auto expected = filesWritten(dialogueDir, [&] {
        runProgram(c.legacy ? KVADRIX_LEGACY_PROGRAM : KVADRIX_PROGRAM, dialogueDir, c.answers);
    });
    // Without this an edition that wrote nothing would make both comparisons below pass on two
    // empty maps.
    ASSERT_FALSE(expected.empty()) << "the dialogue wrote no file";

    Answers answers = readAnswers(c.answers);
    // Shared by both batch runs, which add their own -j and file names after it.
    std::vector<std::string> options = {"-m", std::to_string(answers.machine), "-t", answers.tool};
    if (c.legacy) options.push_back("--legacy");

    // One file, one job.
    fs::path oneDir = temp.path() / "one";
    copyInputs(c, oneDir);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-j", "1", answers.file});
    RunResult one;
    EXPECT_EQ(expected, filesWritten(oneDir, [&] { one = runCommand(kBatch, arguments, oneDir); }));
    // Status 1 is allowed because a golden case may contain a refused arc, which still yields a
    // file. The next check ties the two together: no messages exactly when the status is 0.
    EXPECT_TRUE(one.status == 0 || one.status == 1) << one.errors;
    EXPECT_EQ(one.status == 0, one.errors.empty()) << one.errors;

    // The same file in as many folders as there are cores, all converted at once.
    fs::path manyDir = temp.path() / "many";
    arguments = options;
    arguments.insert(arguments.end(), {"-j", std::to_string(cores())});
    std::map<std::string, std::string> expectedMany;
    // As many copies as jobs, so that they can all be in progress together. An expected "A_t.dat"
    // becomes "c0/A_t.dat", "c1/A_t.dat" and so on, which shows that outputs go beside their own
    // inputs and do not mix.
    for (int copy = 0; copy < cores(); ++copy) {
        std::string folder = "c" + std::to_string(copy);
        copyInputs(c, manyDir / folder);
        arguments.push_back(folder + "/" + answers.file);
        for (const auto& [name, bytes] : expected) expectedMany[folder + "/" + name] = bytes;
    }
    RunResult many;
    EXPECT_EQ(expectedMany, filesWritten(manyDir, [&] { many = runCommand(kBatch, arguments, manyDir); }));
    // The copies are identical, so converting many of them must give the status of converting one.
    EXPECT_EQ(one.status, many.status) << many.errors;
}

// GoogleTest needs unique test names, and the suffix separates the two modes of one case.
INSTANTIATE_TEST_SUITE_P(Cases, SameFilesAsTheDialogue, testing::ValuesIn(dialogueCases()),
                         [](const testing::TestParamInfo<DialogueCase>& info) {
                             return testName(info.param.name + (info.param.legacy ? "_legacy" : ""));
                         });

const std::string kStraight = "G1 X10 Y0\nG1 X10 Y10\n";
const std::string kWholeCircle = "G1 X10 Y0\nG3 X10 Y0 I0 J0\nG1 X0 Y0\n";

// Bad input of each kind among good files: each failure is told with its
// file's name, in the order the files were named, and the others convert.
TEST(BatchMessages, NameEachFileThatFailsInTheOrderGiven) {
    TempDir temp;
    const fs::path& dir = temp.path();
    writeFile(dir / "A.UP", kStraight);
    writeFile(dir / "C.UP", kWholeCircle);
    writeFile(dir / "Z.UP", kStraight);
    fs::create_directory(dir / "D");
    fs::create_symlink("/proc/self/mem", dir / "MEM.UP");  // opens, but reading it fails
    // With three jobs the files may finish in another order than they were named, yet the messages
    // must follow the command line. /proc/version can be read, but its output would have to go
    // into /proc.
    RunResult run = runCommand(kBatch,
                               {"-m", "1", "-t", "T1", "-j", "3", "A.UP", "NOSUCH.UP", "D", "MEM.UP", "C.UP",
                                "/proc/version", "Z.UP"},
                               dir);
    // The failed files outweigh the refused arc in C.UP, which alone would give 1.
    EXPECT_EQ(3, run.status);
    EXPECT_EQ(std::string("NOSUCH.UP: Входной файл не найден!\n"
                    "D: Входной файл является каталогом!\n"
                    "MEM.UP: Ошибка чтения входного файла!\n"
                    "C.UP:2: warning: Окружность не разбита на четверти!!!\n"
                    "C.UP: Полученный файл использовать нельзя!!!\n"
                    "/proc/version: Нет прав на запись в выходной каталог /proc/!\n"),
              run.errors);
    // C_t.dat is written in spite of its warning; the files that fail outright leave no output.
    for (const char* written : {"A_t.dat", "C_t.dat", "Z_t.dat"}) EXPECT_TRUE(fs::exists(dir / written)) << written;
    EXPECT_FALSE(fs::exists(dir / "MEM_t.dat"));
    EXPECT_FALSE(fs::exists(dir / "D_t.dat"));
    EXPECT_FALSE(fs::exists(dir / "NOSUCH_t.dat"));
}

TEST(BatchMessages, ExitStatusTellsCleanFailedAndRefusedArcs) {
    struct Case {
        std::vector<std::string> files;
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {{"A.UP", "Z.UP"}, 0, ""},
        {{"A.UP", "C.UP"}, 1, "C.UP:2: warning: Окружность не разбита на четверти!!!\nC.UP: Полученный файл использовать нельзя!!!\n"},
        {{"C.UP", "NOSUCH.UP"}, 3, "C.UP:2: warning: Окружность не разбита на четверти!!!\nC.UP: Полученный файл использовать нельзя!!!\nNOSUCH.UP: Входной файл не найден!\n"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        writeFile(temp.path() / "A.UP", kStraight);
        writeFile(temp.path() / "Z.UP", kStraight);
        writeFile(temp.path() / "C.UP", kWholeCircle);
        std::vector<std::string> arguments = {"-m", "1", "-t", "T1"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        RunResult run = runCommand(kBatch, arguments, temp.path());
        // Each case names two files, and the second one tells the cases apart in a failure.
        EXPECT_EQ(c.status, run.status) << c.files[1];
        EXPECT_EQ(std::string(c.errors), run.errors) << c.files[1];
    }
}

TEST(BatchMessages, VerboseNamesEveryFileWritten) {
    TempDir temp;
    writeFile(temp.path() / "A.UP", kStraight);
    fs::create_directory(temp.path() / "out");
    RunResult run = runCommand(kBatch, {"-v", "-m", "1", "-t", "T1", "-o", "out", "A.UP"}, temp.path());
    EXPECT_EQ(0, run.status);
    // The message goes to the error stream even on success, and the path in it is relative, as it
    // was given to -o.
    EXPECT_EQ(std::string("A.UP: Файл out/A_t.dat записан на диск!\n"), run.errors);
    EXPECT_TRUE(fs::exists(temp.path() / "out" / "A_t.dat"));
}

TEST(BatchMessages, AnOutputFolderThatIsMissingConvertsNothing) {
    TempDir temp;
    writeFile(temp.path() / "A.UP", kStraight);
    RunResult run = runCommand(kBatch, {"-m", "1", "-t", "T1", "-o", "missing", "A.UP"}, temp.path());
    EXPECT_EQ(3, run.status);
    EXPECT_EQ(std::string("missing: Выходной каталог не найден!\n"), run.errors);
    // A.UP is the one entry left, so the missing folder was not created either.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()));
}

// Files that cannot be converted together are refused before anything is written.
TEST(BatchRefusals, FilesThatMeetAtOneOutputOrReadItBack) {
    struct Case {
        std::vector<std::string> files;
        std::string errors;
    };
    // The second case spells the same file differently, so comparing names as text would not catch
    // it. In the last one A.UP would overwrite A_t.dat, itself an input, although it is named
    // after it.
    const Case cases[] = {
        {{"A.UP", "A.NC"}, "A.NC: Выходной файл A_t.dat уже записывается для A.UP!\n"},
        {{"A.UP", "./sub/../A.UP"}, "./sub/../A.UP: Выходной файл ./sub/../A_t.dat уже записывается для A.UP!\n"},
        {{"-", "A.UP", "-"}, "-: Стандартный ввод назван дважды!\n"},
        {{"A_t.dat", "A.UP"}, "A.UP: Выходной файл A_t.dat заменил бы входной файл A_t.dat!\n"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        for (const char* name : {"A.UP", "A.NC", "A_t.dat"}) writeFile(temp.path() / name, kStraight);
        fs::create_directory(temp.path() / "sub");
        auto before = regularFiles(temp.path());
        std::vector<std::string> arguments = {"-m", "1", "-t", "T1"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        RunResult run = runCommand(kBatch, arguments, temp.path());
        EXPECT_EQ(2, run.status) << c.errors;
        EXPECT_EQ(std::string(c.errors), run.errors);
        EXPECT_EQ(before, regularFiles(temp.path())) << c.errors;
        // The three files and sub make 4; an additional entry of whatever kind fails here, even
        // one that regularFiles does not list.
        EXPECT_EQ(4, std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator())) << c.errors;
    }
}

TEST(BatchCommandLine, WrongOnesAreRefusedWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-t", "T1", "A.UP"},
        {"-m", "1", "A.UP"},
        {"-m", "1", "-t", "T1"},
        {"-m", "one", "-t", "T1", "A.UP"},
        {"-m", "1", "-t", "T 1", "A.UP"},
        {"-m", "1", "-t", "T1", "-j", "0", "A.UP"},
        {"-m", "1", "-t", "T1", "-j", "x", "A.UP"},
        {"-m", "1", "-t", "T1", "--jobs"},
        {"-m", "1", "-t", "T1", "--no-such-option", "A.UP"},
    };
    TempDir temp;
    writeFile(temp.path() / "A.UP", kStraight);
    for (const auto& arguments : cases) {
        RunResult run = runCommand(kBatch, arguments, temp.path());
        EXPECT_EQ(2, run.status) << testing::PrintToString(arguments);
        // rfind with position 0 can match only at the start, so this tests for the prefix.
        EXPECT_EQ(0u, run.errors.rfind("kvadrix-batch: ", 0)) << run.errors;
    }
    EXPECT_FALSE(fs::exists(temp.path() / "A_t.dat"));
}

TEST(BatchStandardInput, ConvertsToStandardOutput) {
    TempDir temp;
    writeFile(temp.path() / "A.UP", kWholeCircle);
    RunResult file = runCommand(kBatch, {"-m", "1", "-t", "T1", "A.UP"}, temp.path());
    // The "--" ends the options and "-" names standard input. A program with a refused arc is used
    // so that the warning has to stay out of the converted text on standard output.
    RunResult piped = runCommand(kBatch, {"-m", "1", "-t", "T1", "--", "-"}, temp.path(), kWholeCircle);
    EXPECT_EQ(1, piped.status);
    EXPECT_EQ(readFile(temp.path() / "A_t.dat"), piped.console);
    EXPECT_EQ(std::string("-:2: warning: Окружность не разбита на четверти!!!\n-: Полученный файл использовать нельзя!!!\n"),
              piped.errors);
}

// A part program whose CLDATA takes a while to write: many whole turns of
// quarter arcs of a large radius.
std::string longProgram() {
    // The start point (1000, 0) is also where each turn ends, so the turns join up. 400 turns of 4
    // arcs give 1600 arcs, each within one quarter, so none is refused.
    std::string program = "G1 X1000 Y0\n";
    for (int turn = 0; turn < 400; ++turn) {
        program += "G3 X0 Y1000 I0 J0\nG3 X-1000 Y0 I0 J0\nG3 X0 Y-1000 I0 J0\nG3 X1000 Y0 I0 J0\n";
    }
    return program;
}

// Converts one program alone for reference, starts the batch on 60 copies, interrupts it midway
// and then inspects the folder. What is there must be an input or a whole output.
TEST(BatchInterrupted, FinishedFilesAreWholeAndNothingPartialIsLeft) {
    TempDir temp;
    fs::path dir = temp.path() / "parts";
    fs::create_directory(dir);
    std::string program = longProgram();
    // Kept outside dir, so that the later listings of dir see nothing but the batch's own inputs
    // and outputs.
    writeFile(temp.path() / "REFERENCE.UP", program);
    ASSERT_EQ(0, runCommand(kBatch, {"-m", "1", "-t", "T1", "REFERENCE.UP"}, temp.path()).status);
    std::string reference = readFile(temp.path() / "REFERENCE_t.dat");

    constexpr int kFiles = 60;
    std::vector<std::string> arguments = {"-m", "1", "-t", "T1", "-j", "4"};
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "P" + std::to_string(i) + ".UP";
        writeFile(dir / name, program);
        arguments.push_back(name);
    }
    std::vector<std::string> words = {kBatch.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of words, so words must not change from here on. The
    // list is built before fork, which leaves the child with system calls only.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Puts the child in a session and process group of its own, so a signal it sends to its
        // group does not reach the test program.
        setsid();
        if (chdir(dir.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
        // from the test program, which exit would run a second time.
        _exit(127);
    }
    // Interrupt once some file is written and others are still being converted.
    auto written = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir)) count += entry.path().string().ends_with("_t.dat");
        return count;
    };
    // The limit keeps a stuck batch from blocking the tests; the signal is then sent anyway, and
    // the count at the end fails if fewer than 2 files are there.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (written() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // Requires death by the signal itself, not an exit with some status. If the batch had already
    // ended, it would remain a zombie until waitpid, so kill could not hit another process.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before the signal; make the files longer";
    EXPECT_EQ(SIGINT, WTERMSIG(status));

    int finished = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.ends_with(".UP")) continue;
        EXPECT_TRUE(name.ends_with("_t.dat") && name[0] != '.') << "left behind: " << name;
        // Every input holds the same program, so one reference serves for all outputs, and a
        // truncated file shows up as a difference.
        EXPECT_EQ(reference, readFile(entry.path())) << name;
        ++finished;
    }
    EXPECT_GE(finished, 2);
    // Fewer outputs than inputs proves that the signal came while work was left.
    EXPECT_LT(finished, kFiles);
}

}  // namespace
}  // namespace kvadrix::test
