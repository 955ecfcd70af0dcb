// The platform seam on Linux and other POSIX systems.
#include "Platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kvadrix::platform {

namespace {

// The descriptor a name of the standard streams stands for (/dev/stdout,
// /dev/fd/3, /proc/self/fd/1), or -1.
int standardStreamOf(const std::string& name) {
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        std::string_view rest(name);
        if (!rest.starts_with(prefix)) continue;
        rest.remove_prefix(std::strlen(prefix));
        if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string_view::npos) return -1;
        return std::atoi(std::string(rest).c_str());
    }
    return -1;
}

FileKind kindOfStatus(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return FileKind::kRegular;
    if (S_ISDIR(status.st_mode)) return FileKind::kFolder;
    if (S_ISLNK(status.st_mode)) return FileKind::kLink;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return FileKind::kDevice;
    }
    return FileKind::kOther;
}

FileIdentity identityOfStatus(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Closes `fd` and fails with the errno it had.
std::FILE* failClosing(int fd) {
    int error = errno;
    close(fd);
    errno = error;
    return nullptr;
}

}  // namespace

// --- files by name

FileKind kindOf(const std::string& name, bool followLinks) {
    if (standardStreamOf(name) >= 0) return FileKind::kDevice;
    struct stat status;
    if ((followLinks ? stat(name.c_str(), &status) : lstat(name.c_str(), &status)) != 0) return FileKind::kMissing;
    return kindOfStatus(status);
}

FileKind kindOf(std::FILE* stream) {
    struct stat status;
    if (stream == nullptr || fstat(fileno(stream), &status) != 0) return FileKind::kMissing;
    return kindOfStatus(status);
}

std::optional<std::uint64_t> regularFileSize(std::FILE* stream) {
    struct stat status;
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<FileIdentity> identityOf(const std::string& name) {
    struct stat status;
    int stream = standardStreamOf(name);
    bool known = stream >= 0 ? fstat(stream, &status) == 0 : stat(name.c_str(), &status) == 0;
    if (!known) return std::nullopt;
    return identityOfStatus(status);
}

std::optional<FileIdentity> identityOf(std::FILE* stream) {
    struct stat status;
    if (stream == nullptr || fstat(fileno(stream), &status) != 0) return std::nullopt;
    return identityOfStatus(status);
}

bool mayWrite(const std::string& name) { return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0; }

std::FILE* openForReading(const std::string& name) {
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "r");
    return file != nullptr ? file : failClosing(fd);
}

std::FILE* openDevice(const std::string& name) {
    int stream = standardStreamOf(name);
    int fd = stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 3) : open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w");
    return file != nullptr ? file : failClosing(fd);
}

// --- a temporary file beside the output

std::string folderOf(const std::string& name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

std::string baseNameOf(const std::string& name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string inFolder(const std::string& folder, const std::string& base) {
    if (folder.empty()) return base;
    return folder.back() == '/' ? folder + base : folder + "/" + base;
}

std::uint32_t randomNumber() {
    std::uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        random = static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(getpid()) << 16;
    }
    return random;
}

int createExclusive(const std::string& name) {
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// A file that takes no sync (EINVAL: a pipe, some special files) is as synced as it gets.
bool syncToDisk(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

// A file here stays until it is removed: the ending event's handler removes it.
bool keepWhenClosed(int) { return true; }

bool closeFile(int fd) { return close(fd) == 0; }

std::FILE* streamOf(int fd) { return fdopen(fd, "w"); }

int descriptorOf(std::FILE* stream) { return fileno(stream); }

bool replaceFile(const std::string& temporary, const std::string& name) {
    return rename(temporary.c_str(), name.c_str()) == 0;
}

bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

void removeFile(const char* name) { unlink(name); }

int openFolder(const std::string& folder) { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

void closeFolder(int folder) {
    if (folder >= 0) close(folder);
}

std::optional<FileIdentity> identityInFolder(int folder, const std::string& name) {
    struct stat status;
    if (fstatat(folder, baseNameOf(name).c_str(), &status, 0) != 0) return std::nullopt;
    return identityOfStatus(status);
}

// --- the events that end a program

namespace {

// The signals whose default action ends the program.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

std::atomic<void (*)()> cleanUpAction{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the signal handler needs lock-free atomics");

void giveBackLentTerminal();

void endProgram(int signal) {
    if (void (*cleanUp)() = cleanUpAction.exchange(nullptr)) cleanUp();
    giveBackLentTerminal();
    // The signal's own action, so the caller sees the status it expects.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

void onEndingEvents(void (*cleanUp)()) {
    static std::once_flag installed;
    std::call_once(installed, [cleanUp] {
        cleanUpAction.store(cleanUp);
        struct sigaction action = {};
        action.sa_handler = endProgram;
        action.sa_mask = endingSignals();  // one cleanup at a time
        for (int signal : kEndingSignals) {
            struct sigaction current;
            // Signals ignored at the start stay ignored.
            if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                sigaction(signal, &action, nullptr);
            }
        }
        // A file-size limit fails the write (EFBIG) like a full disk.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

static_assert(sizeof(sigset_t) <= 128, "EndingEventsHeld keeps a signal mask");

EndingEventsHeld::EndingEventsHeld(Which which) {
    sigset_t set;
    if (which == kAll) {
        sigfillset(&set);
    } else {
        set = endingSignals();
    }
    pthread_sigmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(saved_));
}

EndingEventsHeld::~EndingEventsHeld() { pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr); }

// --- the console

bool isConsole(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool takesUnicodeText(std::FILE*) { return false; }

bool writeConsoleText(std::FILE*, std::string_view) { return false; }

int readAnswerByte(std::FILE* answers) { return std::getc(answers); }

std::string typedFileName(const std::string& typed) { return typed; }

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
    lentSettings = saved;
    lentTerminal.store(tty);
    int key = 0;
    // TCSAFLUSH drops what was typed ahead, during the conversion.
    if (tcsetattr(tty, TCSAFLUSH, &raw) == 0) {
        key = readKey(tty);
        dropRestOfKey(tty);
    }
    tcsetattr(tty, TCSANOW, &saved);
    lentTerminal.store(-1);
    return key;
}

}  // namespace

// A background job is never stopped for the wait, and nobody waits behind
// a prompt sent to a file.
int waitForKey() {
    if (!isatty(STDOUT_FILENO)) return 0;
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return 0;
    int key = tcgetpgrp(tty) == getpgrp() ? waitOnTerminal(tty) : 0;
    close(tty);
    return key;
}

// The locale is only looked at, never installed: number reading and
// character classes stay those of the C locale. A locale that is named but
// not installed is told by the code set in its name.
std::string localeCodeSet() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale != static_cast<locale_t>(0)) {
        std::string codeSet = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeSet;
    }
    const char* name = "";
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return "";
    std::string codeSet = dot + 1;
    return codeSet.substr(0, codeSet.find('@'));
}

// --- settings

// KVADRIX_SYSCONFDIR, defined by the build, is the etc folder of the
// installation prefix: /etc for /usr, /usr/local/etc for /usr/local.
std::vector<std::string> configurationFolders() {
    std::vector<std::string> folders;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        folders.emplace_back(configHome);
    } else if (home != nullptr && home[0] != '\0') {
        folders.push_back(inFolder(home, ".config"));
    }
    if (std::string_view(KVADRIX_SYSCONFDIR) != "/etc") folders.emplace_back(KVADRIX_SYSCONFDIR);
    folders.emplace_back("/etc");
    return folders;
}

// --- the process

unsigned usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? unsigned(online) : 1;
}

Arguments::Arguments(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) pointers_.push_back(argv[i]);
    pointers_.push_back(nullptr);
}

int nextByte(std::FILE* stream) { return getc_unlocked(stream); }

// A stream whose buffer is not there yet gets one on its first write; an
// unbuffered stream takes everything at once.
std::size_t writePieceLimit(std::FILE* stream) {
    constexpr std::size_t kFirstPiece = 512;
    std::size_t buffer = __fbufsize(stream);
    return buffer == 0 ? kFirstPiece : buffer < kFirstPiece ? SIZE_MAX : buffer;
}

}  // namespace kvadrix::platform
