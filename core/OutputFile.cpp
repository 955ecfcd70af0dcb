#include "OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

namespace kvadrix {

namespace {

// The signals whose default action ends the program, handled here so that
// they leave no temporary file behind.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// The temporary files not yet committed or discarded, for the signal handler:
// fixed slots, so that it needs no lock and no memory. Several threads may
// convert at once, each holding one slot per file.
enum SlotState : int {
    kFree,
    kFilling,  // claimed; the handler leaves it alone
    kArmed,    // names a temporary file that a signal must remove
    kEnding,   // taken by the handler
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

struct PendingFile {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
constexpr int kPendingSlots = 64;
PendingFile pendingFiles[kPendingSlots];

// Set by the handler before it removes the pending files: a file that another
// thread is about to create is then not created at all.
std::atomic<bool> ending{false};

// The program's own action on an ending signal.
std::atomic<void (*)()> endingAction{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the signal handler needs lock-free atomics");

int claimSlot(const std::string& path) {
    if (path.size() >= sizeof PendingFile::path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (int slot = 0; slot < kPendingSlots; ++slot) {
        int expected = kFree;
        if (pendingFiles[slot].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(pendingFiles[slot].path, path.c_str(), path.size() + 1);
            return slot;
        }
    }
    errno = EMFILE;
    return -1;
}

// Once the handler has taken a slot the program is ending: it stays taken.
void releaseSlot(int slot) {
    int expected = kArmed;
    if (!pendingFiles[slot].state.compare_exchange_strong(expected, kFree) && expected == kFilling) {
        pendingFiles[slot].state.store(kFree);
    }
}

void endProgram(int signal) {
    ending.store(true);
    for (PendingFile& file : pendingFiles) {
        // Another thread creating a file right now arms its slot or frees it
        // within a moment; its own ending signals are held meanwhile.
        while (file.state.load() == kFilling) {
        }
        int expected = kArmed;
        if (file.state.compare_exchange_strong(expected, kEnding)) unlink(file.path);
    }
    if (void (*action)() = endingAction.exchange(nullptr)) action();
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

// Keeps this thread's signals off while a file and its slot come into being together.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t set = endingSignals();
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

// What the name holds must be replaceable by a file the user could have
// written there: not a folder, not an existing file without write permission.
// A link is replaced, whatever it points at.
bool replaceable(const std::string& name) {
    struct stat status;
    if (lstat(name.c_str(), &status) != 0) return errno == ENOENT;  // a missing folder fails at the create
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return S_ISLNK(status.st_mode) || faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
}

// ".NAME.1a2b3c4d" in the folder of NAME: hidden, and not matched by a
// pattern for NAME. A long NAME is cut so the name stays within NAME_MAX.
std::string temporaryName(const std::string& finalName) {
    std::size_t slash = finalName.rfind('/');
    std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    constexpr std::size_t kBaseKept = NAME_MAX - 16;
    unsigned random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        random = static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(getpid()) << 16;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", random);
    return finalName.substr(0, baseStart) + "." + finalName.substr(baseStart, kBaseKept) + suffix;
}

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

// Whether a name is no place for a file of its own: a device, a FIFO or a
// socket itself (a link to one is a link, and replaced like any other), or
// one of the standard streams.
bool noPlaceForAFile(const std::string& name) {
    if (standardStreamOf(name) >= 0) return true;
    struct stat status;
    if (lstat(name.c_str(), &status) != 0) return false;
    return S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

std::optional<FileIdentity> identityOf(const struct stat& status) { return FileIdentity{status.st_dev, status.st_ino}; }

bool isAnyOf(const struct stat& status, const std::vector<FileIdentity>& files) {
    for (const FileIdentity& file : files)
        if (file == *identityOf(status)) return true;
    return false;
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& name) {
    struct stat status;
    if (stat(name.c_str(), &status) != 0) return std::nullopt;
    return identityOf(status);
}

std::optional<FileIdentity> streamIdentity(std::FILE* stream) {
    struct stat status;
    if (stream == nullptr || fstat(fileno(stream), &status) != 0) return std::nullopt;
    return identityOf(status);
}

bool namesAnyOf(const std::string& output, const std::vector<FileIdentity>& inputs) {
    struct stat status;
    int stream = standardStreamOf(output);
    bool known = stream >= 0 ? fstat(stream, &status) == 0 : stat(output.c_str(), &status) == 0;
    return known && isAnyOf(status, inputs);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::createDirect(const std::string& finalName) {
    int stream = standardStreamOf(finalName);
    int fd = stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 3) : open(finalName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    if (fstat(fd, &status) == 0 && isAnyOf(status, keptClear_)) {
        close(fd);
        errno = EEXIST;
        return false;
    }
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    direct_ = true;
    finalName_ = finalName;
    return true;
}

// Whether the name, as the folder holds it right now, is a file the run reads.
bool OutputFile::replacesKeptFile() const {
    if (keptClear_.empty()) return false;
    std::size_t slash = finalName_.rfind('/');
    std::string base = slash == std::string::npos ? finalName_ : finalName_.substr(slash + 1);
    struct stat status;
    return fstatat(folder_, base.c_str(), &status, 0) == 0 && isAnyOf(status, keptClear_);
}

bool OutputFile::create(const std::string& finalName, Writing writing) {
    discard();
    if (noPlaceForAFile(finalName)) return createDirect(finalName);
    if (namesAnyOf(finalName, keptClear_)) {
        errno = EEXIST;
        return false;
    }
    if (!replaceable(finalName)) return false;
    std::size_t slash = finalName.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : finalName.substr(0, slash);
    folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tempName = temporaryName(finalName);
        EndingSignalsHeld held;
        int slot = claimSlot(tempName);
        if (slot < 0) return false;
        if (ending.load()) {
            // A signal is ending the program in another thread.
            releaseSlot(slot);
            errno = EINTR;
            return false;
        }
        int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            int error = errno;
            releaseSlot(slot);
            errno = error;
            if (error == EEXIST) continue;
            return false;
        }
        pendingFiles[slot].state.store(kArmed);
        if (writing == Writing::kBehind) {
            // Where no thread can be started (a process limit), the records are written inline.
            behind_ = std::make_unique<WriteBehind>();
            if (behind_->start(fd)) {
                stream_ = behind_->stream();
            } else {
                behind_.reset();
            }
        }
        if (stream_ == nullptr) stream_ = fdopen(fd, "w");
        if (stream_ == nullptr) {
            int error = errno;
            close(fd);
            unlink(tempName.c_str());
            releaseSlot(slot);
            errno = error;
            return false;
        }
        fd_ = fd;
        slot_ = slot;
        tempName_ = tempName;
        finalName_ = finalName;
        return true;
    }
    return false;
}

// fsync before the rename: without it a power loss soon after can leave the
// name on a file whose blocks never reached the disk, and a delayed write
// error (a full disk or quota found only at write-back) would go unseen.
// A folder is not synced: after a crash the name then holds the earlier file
// or the new one, each complete.
bool OutputFile::commit() {
    if (direct_) {
        direct_ = false;
        fd_ = -1;  // closed with the stream
        std::FILE* stream = std::exchange(stream_, nullptr);
        int error = std::fflush(stream) != 0 || std::ferror(stream) ? (errno != 0 ? errno : EIO) : 0;
        if (std::fclose(stream) != 0 && error == 0) error = errno;
        errno = error;
        return error == 0;
    }
    if (slot_ < 0) {
        errno = EBADF;
        return false;
    }
    int error = behind_ != nullptr ? finishBehind() : finishInline();
    if (error == 0 && replacesKeptFile()) error = EEXIST;
    if (error == 0 && rename(tempName_.c_str(), finalName_.c_str()) != 0) error = errno;
    if (error != 0) unlink(tempName_.c_str());
    releaseSlot(std::exchange(slot_, -1));
    close(std::exchange(folder_, -1));
    errno = error;
    return error == 0;
}

// Flushes, syncs and closes the stream: 0, or the errno of what failed first.
int OutputFile::finishInline() {
    std::FILE* stream = std::exchange(stream_, nullptr);
    fd_ = -1;  // closed with the stream
    int error = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) {
        error = errno != 0 ? errno : EIO;
    } else if (fsync(fileno(stream)) != 0 && errno != EINVAL) {
        error = errno;
    }
    if (std::fclose(stream) != 0 && error == 0) error = errno;
    return error;
}

// The same for records written behind: every one written out, then the file synced and closed.
int OutputFile::finishBehind() {
    stream_ = nullptr;  // closed by finish
    int error = behind_->finish() ? 0 : errno;
    behind_.reset();
    if (error == 0 && fsync(fd_) != 0 && errno != EINVAL) error = errno;
    if (close(std::exchange(fd_, -1)) != 0 && error == 0) error = errno;
    return error;
}

void OutputFile::discard() {
    if (direct_) {
        // What reached a device stays there; the stream is only closed.
        direct_ = false;
        fd_ = -1;
        std::fclose(std::exchange(stream_, nullptr));
        return;
    }
    if (folder_ >= 0) close(std::exchange(folder_, -1));
    if (slot_ < 0) return;
    if (behind_ != nullptr) {
        behind_.reset();  // the thread ends once it has written what it holds; the stream goes with it
        stream_ = nullptr;
        close(fd_);
    } else if (stream_ != nullptr) {
        std::fclose(std::exchange(stream_, nullptr));
    }
    fd_ = -1;
    unlink(tempName_.c_str());
    releaseSlot(std::exchange(slot_, -1));
}

void cleanUpOnEndingSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_handler = endProgram;
        action.sa_mask = endingSignals();  // one cleanup at a time
        for (int signal : kEndingSignals) {
            struct sigaction current;
            if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                sigaction(signal, &action, nullptr);
            }
        }
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

void onEndingSignal(void (*action)()) { endingAction.store(action); }

}  // namespace kvadrix
