#include "Terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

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

namespace {

bool namesUtf8(const char* codeset) {
    return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// The locale name the C library would pick for character types.
const char* localeName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

}  // namespace

bool terminalIsUtf8() {
    if (!isatty(STDOUT_FILENO)) return false;
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale != static_cast<locale_t>(0)) {
        bool utf8 = namesUtf8(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return utf8;
    }
    // A locale that is named but not installed still tells the terminal's encoding.
    const char* name = localeName();
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return false;
    char codeset[16] = {};
    std::strncpy(codeset, dot + 1, sizeof codeset - 1);
    codeset[std::strcspn(codeset, "@")] = '\0';
    return namesUtf8(codeset);
}

}  // namespace kvadrix
