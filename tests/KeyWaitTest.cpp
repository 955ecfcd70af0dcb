// The final key wait, on a pseudo-terminal that is the program's controlling
// terminal: one key without Enter, no echo, the settings restored whatever
// ends the wait, and no wait at all where no operator can answer it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "Run.h"

namespace kvadrix::test {
namespace {

namespace fs = std::filesystem;

struct KeyCase {
    const char* program;
    char key;
    int status;
};

class PseudoTerminal {
public:
    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slaveName = ptsname(master);
    }
    ~PseudoTerminal() {
        if (master >= 0) close(master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool echoing() const {
        termios settings;
        return tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) && (settings.c_lflag & ICANON);
    }

    int master = -1;
    std::string slaveName;
};

struct TerminalRun {
    const char* locale = nullptr;     // LC_ALL for the program
    std::string program = "G1 X1\n";  // the part program P.UP
    bool consoleOnTerminal = true;    // standard output the terminal, or a file
    bool background = false;          // in a process group of its own, not the foreground one
};

// In the child: the program, with the answers on standard input.
[[noreturn]] void execProgram(const fs::path& program, const fs::path& work, int console, const TerminalRun& run) {
    int in = open((work / "answers").c_str(), O_RDONLY);
    if (in < 0 || console < 0 || chdir(work.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(console, STDOUT_FILENO);
    if (run.locale != nullptr) setenv("LC_ALL", run.locale, 1);
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    execl(program.c_str(), program.filename().c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// A background run's leader reports this when the terminal stopped the program.
constexpr int kStopped = 200;

// Starts `program` in a new session whose controlling terminal is `tty`,
// with the answers on standard input and standard output on the terminal or
// in a file. A background run is started by a session leader that keeps the
// foreground and ends as the program ends, or with kStopped.
pid_t startOnTerminal(const fs::path& program, const fs::path& work, const PseudoTerminal& tty,
                      const TerminalRun& run = {}) {
    writeFile(work / "answers", "P.UP\n1\nT1\n");
    writeFile(work / "P.UP", run.program);
    pid_t child = fork();
    if (child != 0) return child;
    setsid();
    int terminal = open(tty.slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    int console =
        run.consoleOnTerminal ? terminal : open((work / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!run.background) execProgram(program, work, console, run);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        execProgram(program, work, console, run);
    }
    setpgid(job, job);
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(126);
    if (WIFSTOPPED(status)) {
        kill(job, SIGKILL);
        _exit(kStopped);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Everything the terminal has shown since the last call, read without waiting.
std::string drain(const PseudoTerminal& tty) {
    fcntl(tty.master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char chunk[4096];
    for (ssize_t got; (got = read(tty.master, chunk, sizeof chunk)) > 0;) shown.append(chunk, got);
    return shown;
}

// Waits for the key wait to begin (the terminal stops echoing); false when
// the program ended or never got there.
bool waitBegins(const PseudoTerminal& tty, pid_t child, std::string* shown = nullptr) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tty.echoing() && std::chrono::steady_clock::now() < deadline) {
        seen += drain(tty);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    seen += drain(tty);
    if (shown != nullptr) *shown += seen;
    int status = 0;
    return !tty.echoing() && waitpid(child, &status, WNOHANG) == 0;
}

// The program's wait status; after 30 seconds it is killed and the test fails.
int waitForEnd(pid_t child) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the program did not end";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

TEST(KeyWait, TakesOneKeyWithoutEchoAndRestoresTheTerminal) {
    const KeyCase cases[] = {
        {KVADRIX_PROGRAM, '\r', 0},
        {KVADRIX_LEGACY_PROGRAM, '\r', 13},
        {KVADRIX_LEGACY_PROGRAM, ' ', 32},
        {KVADRIX_LEGACY_PROGRAM, '\x03', 3},  // Ctrl-C is a key, not an interrupt
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " key " + std::to_string(c.key));
        PseudoTerminal tty;
        ASSERT_FALSE(tty.slaveName.empty());
        TempDir work;
        pid_t child = startOnTerminal(c.program, work.path(), tty);
        ASSERT_TRUE(waitBegins(tty, child)) << "the program did not wait for a key with echo off";

        ASSERT_EQ(1, write(tty.master, &c.key, 1));
        int status = waitForEnd(child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(c.status, WEXITSTATUS(status));
        EXPECT_TRUE(tty.echoing()) << "terminal settings not restored";
        EXPECT_EQ("", drain(tty)) << "the key came back as echo";
    }
}

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// A signal that ends the program during the wait gives the terminal its
// settings back, and the program ends as that signal ends it.
TEST(KeyWait, SignalDuringTheWaitRestoresTheTerminal) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM}) {
        SCOPED_TRACE(strsignal(signal));
        PseudoTerminal tty;
        ASSERT_FALSE(tty.slaveName.empty());
        termios before;
        ASSERT_EQ(0, tcgetattr(tty.master, &before));
        TempDir work;
        pid_t child = startOnTerminal(KVADRIX_PROGRAM, work.path(), tty);
        ASSERT_TRUE(waitBegins(tty, child));
        kill(child, signal);
        int status = waitForEnd(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
        termios after;
        ASSERT_EQ(0, tcgetattr(tty.master, &after));
        EXPECT_TRUE(sameSettings(before, after)) << "terminal settings not restored";
    }
}

// No wait where nobody can answer it: standard output is not the terminal,
// or the run is a background job, which the terminal must never stop.
TEST(KeyWait, EndsAtOnceWithoutAnOperatorAtTheTerminal) {
    struct Case {
        const char* name;
        const char* program;
        TerminalRun run;
    };
    const Case cases[] = {
        {"standard output a file", KVADRIX_LEGACY_PROGRAM, {.consoleOnTerminal = false}},
        {"in the background, standard output a file", KVADRIX_PROGRAM,
         {.consoleOnTerminal = false, .background = true}},
        {"in the background, standard output the terminal", KVADRIX_LEGACY_PROGRAM, {.background = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal tty;
        ASSERT_FALSE(tty.slaveName.empty());
        TempDir work;
        int status = waitForEnd(startOnTerminal(c.program, work.path(), tty, c.run));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(kStopped, WEXITSTATUS(status)) << "stopped by the terminal";
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_TRUE(tty.echoing());
    }
}

// What the next program would read from the terminal.
std::string leftForTheNextReader(const PseudoTerminal& tty) {
    int slave = open(tty.slaveName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings;
    if (slave < 0 || tcgetattr(slave, &settings) != 0) return "<no terminal>";
    settings.c_lflag &= ~ICANON;  // a line not ended by Enter counts too
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &settings);
    std::string left;
    char chunk[64];
    for (ssize_t got; (got = read(slave, chunk, sizeof chunk)) > 0;) left.append(chunk, got);
    close(slave);
    return left;
}

// A key of several bytes ends the wait whole: its first byte is the status,
// and nothing of it is left for the next program.
TEST(KeyWait, AKeyOfSeveralBytesIsReadWhole) {
    const std::pair<const char*, int> keys[] = {{"\x1b[A", 27}, {"\x1b[15~", 27}, {"\xd0\xb4", 0xd0}};
    for (const auto& [key, status] : keys) {
        SCOPED_TRACE(testing::PrintToString(std::string(key)));
        PseudoTerminal tty;
        ASSERT_FALSE(tty.slaveName.empty());
        TempDir work;
        pid_t child = startOnTerminal(KVADRIX_LEGACY_PROGRAM, work.path(), tty);
        ASSERT_TRUE(waitBegins(tty, child));
        ASSERT_EQ(static_cast<ssize_t>(std::strlen(key)), write(tty.master, key, std::strlen(key)));
        int ended = waitForEnd(child);
        ASSERT_TRUE(WIFEXITED(ended));
        EXPECT_EQ(status, WEXITSTATUS(ended));
        EXPECT_EQ("", leftForTheNextReader(tty));
    }
}

// A key typed before the wait, during the conversion, does not end it.
TEST(KeyWait, TypeAheadDoesNotEndTheWait) {
    PseudoTerminal tty;
    ASSERT_FALSE(tty.slaveName.empty());
    int slave = open(tty.slaveName.c_str(), O_RDWR | O_NOCTTY);  // keeps the typed key until the program runs
    ASSERT_GE(slave, 0);
    ASSERT_EQ(1, write(tty.master, "x", 1));
    TempDir work;
    pid_t child = startOnTerminal(KVADRIX_LEGACY_PROGRAM, work.path(), tty);
    ASSERT_TRUE(waitBegins(tty, child));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(0, waitpid(child, &status, WNOHANG)) << "the key typed ahead ended the wait";
    ASSERT_EQ(1, write(tty.master, "\r", 1));
    status = waitForEnd(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(13, WEXITSTATUS(status));
    close(slave);
}

// Waits until the program is at its key wait, presses Enter and returns
// everything the terminal showed.
std::string pressEnterAtTheEnd(const PseudoTerminal& tty, pid_t child) {
    std::string shown;
    waitBegins(tty, child, &shown);
    if (write(tty.master, "\r", 1) != 1) return shown;
    waitForEnd(child);
    return shown + drain(tty);
}

// A terminal gets UTF-8 unless its locale names code page 866; there a
// refused block's C1 controls (U+0080 to U+009F) and bidirectional controls
// (U+202A to U+202E, U+2066 to U+2069, the marks U+200E, U+200F, U+061C, the
// separators U+2028, U+2029) show as '?', their neighbours as they are.
TEST(ConsoleEncoding, FollowsTheTerminalsLocale) {
    const std::string utf8 = "Введите имя инструмента:";
    const std::string codePage866 = "\x82\xa2\xa5\xa4\xa8\xe2\xa5 \xa8\xac\xef \xa8\xad\xe1\xe2\xe0\xe3\xac\xa5\xad\xe2\xa0:";
    const std::pair<const char*, const std::string*> cases[] = {{"C.UTF-8", &utf8},
                                                                {"C", &utf8},
                                                                {"POSIX", &utf8},
                                                                {"ru_RU.CP866", &codePage866},
                                                                {"ru_RU.IBM866", &codePage866}};
    // U+2028, U+2029, U+202A, U+202E, U+202F; U+200E, U+200F, U+061C; U+2066, U+2069, U+206A.
    const std::string bidi = "\u2028\u2029\u202a\u202e\u202f \u200e\u200f\u061c \u2066\u2069\u206a";
    for (const auto& [locale, expected] : cases) {
        SCOPED_TRACE(locale);
        PseudoTerminal tty;
        ASSERT_FALSE(tty.slaveName.empty());
        TempDir work;
        TerminalRun run;
        run.locale = locale;
        run.program = "G1 X1\nG2 X1 I0 J0 (\xc2\x9b" "2J\xc2\x85 " + bidi + ")\n";
        std::string shown = pressEnterAtTheEnd(tty, startOnTerminal(KVADRIX_PROGRAM, work.path(), tty, run));
        EXPECT_NE(std::string::npos, shown.find(*expected)) << shown;
        EXPECT_NE(std::string::npos, shown.find(" P_t.dat ")) << "the output name goes out as typed";
        std::string block = expected == &utf8 ? "G2 X1 I0 J0 (?2J? ????\u202f ??? ??\u206a)\r\n"
                                              : "G2 X1 I0 J0 (\xc2\x9b" "2J\xc2\x85 " + bidi + ")\r\n";
        EXPECT_NE(std::string::npos, shown.find(block)) << shown;
    }
}

}  // namespace
}  // namespace kvadrix::test
