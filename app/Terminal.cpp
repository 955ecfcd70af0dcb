#include "Terminal.h"

#include "Console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kvadrix {

int waitForKey() {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return 0;
    termios saved;
    if (tcgetattr(tty, &saved) != 0) {
        close(tty);
        return 0;
    }
    // One byte as typed: no line editing, no echo, no CR to LF translation,
    // and Ctrl-C, Ctrl-Z, Ctrl-S arrive as keys instead of signals, so the
    // terminal is never left without echo.
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    unsigned char key = 0;
    ssize_t got = -1;
    if (tcsetattr(tty, TCSANOW, &raw) == 0) {
        do {
            got = read(tty, &key, 1);
        } while (got < 0 && errno == EINTR);
        tcsetattr(tty, TCSANOW, &saved);
    }
    close(tty);
    return got == 1 ? key : 0;
}

bool terminalIsUtf8() { return isUtf8Terminal(STDOUT_FILENO); }

}  // namespace kvadrix
