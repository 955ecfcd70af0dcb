#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kvadrix {

namespace {

// The temporary files not yet committed or discarded, for the ending event's
// handler: fixed slots, so that it needs no lock and no memory. Several
// threads may convert at once, each holding one slot per file.
enum SlotState : int {
    kFree,
    kFilling,  // claimed; the handler leaves it alone
    kArmed,    // names a temporary file that an ending event must remove
    kEnding,   // taken by the handler
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

// The longest temporary file name a slot holds.
constexpr std::size_t kPendingPathLimit = 4096;

struct PendingFile {
    std::atomic<int> state{kFree};
    char path[kPendingPathLimit];
};
constexpr int kPendingSlots = 64;
PendingFile pendingFiles[kPendingSlots];

// Set by the handler before it removes the pending files: a file that another
// thread is about to create is then not created at all.
std::atomic<bool> ending{false};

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

// What an ending event does first: every pending temporary file goes.
void removePendingFiles() {
    ending.store(true);
    for (PendingFile& file : pendingFiles) {
        // Another thread creating a file right now arms its slot or frees it
        // within a moment; its own ending events are held meanwhile.
        while (file.state.load() == kFilling) {
        }
        int expected = kArmed;
        if (file.state.compare_exchange_strong(expected, kEnding)) platform::removeFile(file.path);
    }
}

// What the name holds must be replaceable by a file the user could have
// written there: not a folder, not an existing file without write permission.
// A link is replaced, whatever it points at.
bool replaceable(const std::string& name) {
    platform::FileKind kind = platform::kindOf(name, false);
    if (kind == platform::FileKind::kMissing) return true;  // a missing folder fails at the create
    if (kind == platform::FileKind::kFolder) {
        errno = EISDIR;
        return false;
    }
    return kind == platform::FileKind::kLink || platform::mayWrite(name);
}

// ".NAME.1a2b3c4d" in the folder of NAME: hidden, and not matched by a
// pattern for NAME. A long NAME is cut so the name stays within 255 bytes.
std::string temporaryName(const std::string& finalName) {
    std::string base = platform::baseNameOf(finalName);
    std::string folderPart = finalName.substr(0, finalName.size() - base.size());
    constexpr std::size_t kBaseKept = 255 - 16;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(platform::randomNumber()));
    return folderPart + "." + base.substr(0, kBaseKept) + suffix;
}

bool isAnyOf(const std::optional<FileIdentity>& file, const std::vector<FileIdentity>& files) {
    if (!file) return false;
    for (const FileIdentity& kept : files)
        if (kept == *file) return true;
    return false;
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& name) { return platform::identityOf(name); }

std::optional<FileIdentity> streamIdentity(std::FILE* stream) { return platform::identityOf(stream); }

bool namesAnyOf(const std::string& output, const std::vector<FileIdentity>& inputs) {
    return isAnyOf(platform::identityOf(output), inputs);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::createDirect(const std::string& finalName) {
    std::FILE* stream = platform::openDevice(finalName);
    if (stream == nullptr) return false;
    if (isAnyOf(platform::identityOf(stream), keptClear_)) {
        std::fclose(stream);
        errno = EEXIST;
        return false;
    }
    stream_ = stream;
    direct_ = true;
    finalName_ = finalName;
    return true;
}

// Whether the name, as the folder holds it right now, is a file the run reads.
bool OutputFile::replacesKeptFile() const {
    return !keptClear_.empty() && isAnyOf(platform::identityInFolder(folder_, finalName_), keptClear_);
}

bool OutputFile::create(const std::string& finalName, Writing writing) {
    discard();
    if (platform::kindOf(finalName, false) == platform::FileKind::kDevice) return createDirect(finalName);
    if (namesAnyOf(finalName, keptClear_)) {
        errno = EEXIST;
        return false;
    }
    if (!replaceable(finalName)) return false;
    folder_ = platform::openFolder(platform::folderOf(finalName));
    if (folder_ < 0) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tempName = temporaryName(finalName);
        platform::EndingEventsHeld held;
        int slot = claimSlot(tempName);
        if (slot < 0) return false;
        if (ending.load()) {
            // An ending event is ending the program in another thread.
            releaseSlot(slot);
            errno = EINTR;
            return false;
        }
        int fd = platform::createExclusive(tempName);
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
            if (!behind_->start(fd)) behind_.reset();
        }
        if (behind_ == nullptr) stream_ = platform::streamOf(fd);
        if (behind_ == nullptr && stream_ == nullptr) {
            int error = errno;
            platform::closeFile(fd);
            platform::removeFile(tempName.c_str());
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

// Synced before the replace: without it a power loss soon after can leave
// the name on a file whose blocks never reached the disk, and a delayed write
// error (a full disk or quota found only at write-back) would go unseen.
// A folder is not synced: after a crash the name then holds the earlier file
// or the new one, each complete.
bool OutputFile::commit() {
    if (direct_) {
        direct_ = false;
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
    if (error == 0 && !platform::replaceFile(tempName_, finalName_)) error = errno;
    if (error != 0) platform::removeFile(tempName_.c_str());
    releaseSlot(std::exchange(slot_, -1));
    platform::closeFolder(std::exchange(folder_, -1));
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
    } else if (!platform::syncToDisk(platform::descriptorOf(stream)) ||
               !platform::keepWhenClosed(platform::descriptorOf(stream))) {
        error = errno;
    }
    if (std::fclose(stream) != 0 && error == 0) error = errno;
    return error;
}

// The same for records written behind: every one written out, then the file synced and closed.
int OutputFile::finishBehind() {
    int error = behind_->finish() ? 0 : errno;
    behind_.reset();
    if (error == 0 && (!platform::syncToDisk(fd_) || !platform::keepWhenClosed(fd_))) error = errno;
    if (!platform::closeFile(std::exchange(fd_, -1)) && error == 0) error = errno;
    return error;
}

void OutputFile::discard() {
    if (direct_) {
        // What reached a device stays there; the stream is only closed.
        direct_ = false;
        std::fclose(std::exchange(stream_, nullptr));
        return;
    }
    platform::closeFolder(std::exchange(folder_, -1));
    if (slot_ < 0) return;
    if (behind_ != nullptr) {
        behind_.reset();  // the thread ends once it has written what it holds
        platform::closeFile(fd_);
    } else if (stream_ != nullptr) {
        std::fclose(std::exchange(stream_, nullptr));
    }
    fd_ = -1;
    platform::removeFile(tempName_.c_str());
    releaseSlot(std::exchange(slot_, -1));
}

void cleanUpOnEndingSignals() { platform::onEndingEvents(removePendingFiles); }

}  // namespace kvadrix
