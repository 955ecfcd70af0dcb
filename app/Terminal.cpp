#include "Terminal.h"

#include "Console.h"
#include "OutputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kvadrix {

namespace {

// The bytes of one key follow its first within this many milliseconds.
constexpr int kKeyBurstMilliseconds = 30;

// The terminal the key wait has switched to raw input, and its settings
// before, for a signal that ends the program meanwhile.
std::atomic<int> lentTerminal{-1};
termios lentSettings;

void giveBackLentTerminal() {
    int terminal = lentTerminal.exchange(-1);
    if (terminal < 0) return;
    // Put back from the background too, rather than be stopped for it.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, nullptr);
    tcsetattr(terminal, TCSANOW, &lentSettings);
}

// While lent, `terminal` gets `settings` back should a signal end the program.
void lendTerminal(int terminal, const termios& settings) {
    lentSettings = settings;
    lentTerminal.store(terminal);
    onEndingSignal(giveBackLentTerminal);
}

void forgetTerminal() {
    onEndingSignal(nullptr);
    lentTerminal.store(-1);
}

// During the wait the terminal never stops the program: moved to the
// background, its settings still change back and a read fails instead.
class JobControlStopsIgnored {
public:
    JobControlStopsIgnored() {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGTTOU, &ignore, &savedOutput_);
        sigaction(SIGTTIN, &ignore, &savedInput_);
    }
    ~JobControlStopsIgnored() {
        sigaction(SIGTTOU, &savedOutput_, nullptr);
        sigaction(SIGTTIN, &savedInput_, nullptr);
    }
    JobControlStopsIgnored(const JobControlStopsIgnored&) = delete;
    JobControlStopsIgnored& operator=(const JobControlStopsIgnored&) = delete;

private:
    struct sigaction savedOutput_, savedInput_;
};

int readKey(int tty) {
    unsigned char key = 0;
    ssize_t got;
    do {
        got = read(tty, &key, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? key : 0;
}

// An arrow or function key sends an escape sequence, a letter beyond ASCII
// several bytes: what follows the first byte at once is the same key.
void dropRestOfKey(int tty) {
    pollfd waiting = {tty, POLLIN, 0};
    char rest[64];
    for (;;) {
        int ready = poll(&waiting, 1, kKeyBurstMilliseconds);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || read(tty, rest, sizeof rest) <= 0) return;
    }
}

int waitOnTerminal(int tty) {
    JobControlStopsIgnored ignored;
    termios saved;
    if (tcgetattr(tty, &saved) != 0) return 0;
    // One byte as typed: no line editing, no echo, no CR to LF translation,
    // and Ctrl-C, Ctrl-Z, Ctrl-S arrive as keys instead of signals.
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    lendTerminal(tty, saved);
    int key = 0;
    // TCSAFLUSH drops what was typed ahead, during the conversion.
    if (tcsetattr(tty, TCSAFLUSH, &raw) == 0) {
        key = readKey(tty);
        dropRestOfKey(tty);
    }
    tcsetattr(tty, TCSANOW, &saved);
    forgetTerminal();
    return key;
}

}  // namespace

int waitForKey() {
    if (!isatty(STDOUT_FILENO)) return 0;
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return 0;
    int key = tcgetpgrp(tty) == getpgrp() ? waitOnTerminal(tty) : 0;
    close(tty);
    return key;
}

bool terminalIsUtf8() { return isUtf8Terminal(STDOUT_FILENO); }

}  // namespace kvadrix
