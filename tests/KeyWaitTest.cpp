// The final key wait, on a pseudo-terminal that is the program's controlling
// terminal: one key without Enter, no echo, and the settings restored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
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

// Starts `program` in a new session whose controlling terminal is `tty`,
// with the answers on standard input and standard output in a file, or on
// the terminal too when `locale` names the terminal's locale.
pid_t startOnTerminal(const fs::path& program, const fs::path& work, const PseudoTerminal& tty,
                      const char* locale = nullptr) {
    writeFile(work / "answers", "P.UP\n1\nT1\n");
    writeFile(work / "P.UP", "G1 X1\n");
    pid_t child = fork();
    if (child == 0) {
        setsid();
        int terminal = open(tty.slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        int in = open((work / "answers").c_str(), O_RDONLY);
        int out = open((work / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (terminal < 0 || in < 0 || out < 0 || chdir(work.c_str()) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(locale != nullptr ? terminal : out, STDOUT_FILENO);
        if (locale != nullptr) setenv("LC_ALL", locale, 1);
        close(terminal);
        execl(program.c_str(), program.filename().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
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

        // The wait has begun once the terminal stops echoing.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (tty.echoing() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        int status = 0;
        ASSERT_EQ(0, waitpid(child, &status, WNOHANG)) << "the program did not wait for a key";
        ASSERT_FALSE(tty.echoing()) << "echo was never switched off";

        ASSERT_EQ(1, write(tty.master, &c.key, 1));
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                FAIL() << "one key did not end the wait";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(c.status, WEXITSTATUS(status));
        EXPECT_TRUE(tty.echoing()) << "terminal settings not restored";

        // Nothing of the key came back as echo.
        fcntl(tty.master, F_SETFL, O_NONBLOCK);
        char echoed[16];
        EXPECT_LE(read(tty.master, echoed, sizeof echoed), 0);
    }
}

// Waits until the program is at its key wait, presses Enter and returns
// everything the terminal showed.
std::string pressEnterAtTheEnd(const PseudoTerminal& tty, pid_t child) {
    fcntl(tty.master, F_SETFL, O_NONBLOCK);
    std::string shown;
    auto drain = [&] {
        char chunk[4096];
        for (ssize_t got; (got = read(tty.master, chunk, sizeof chunk)) > 0;) shown.append(chunk, got);
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tty.echoing() && std::chrono::steady_clock::now() < deadline) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (write(tty.master, "\r", 1) != 1) return shown;
    int status = 0;
    waitpid(child, &status, 0);
    drain();
    return shown;
}

TEST(ConsoleEncoding, FollowsTheTerminalsLocale) {
    const std::string utf8 = "Введите имя инструмента:";
    const std::string codePage866 = "\x82\xa2\xa5\xa4\xa8\xe2\xa5 \xa8\xac\xef \xa8\xad\xe1\xe2\xe0\xe3\xac\xa5\xad\xe2\xa0:";
    const std::pair<const char*, const std::string*> cases[] = {{"C.UTF-8", &utf8}, {"C", &codePage866}};
    for (const auto& [locale, expected] : cases) {
        SCOPED_TRACE(locale);
        PseudoTerminal tty;
        ASSERT_FALSE(tty.slaveName.empty());
        TempDir work;
        std::string shown = pressEnterAtTheEnd(tty, startOnTerminal(KVADRIX_PROGRAM, work.path(), tty, locale));
        EXPECT_NE(std::string::npos, shown.find(*expected)) << shown;
        EXPECT_NE(std::string::npos, shown.find(" P_t.dat ")) << "the output name goes out as typed";
    }
}

}  // namespace
}  // namespace kvadrix::test
