#include "WriteBehind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "Platform.h"

namespace kvadrix {

WriteBehind::~WriteBehind() { finish(); }

bool WriteBehind::start(int fd) {
    fd_ = fd;
    // The thread takes no signal: handlers run where the dialogue runs.
    platform::EndingEventsHeld held(platform::EndingEventsHeld::kAll);
    try {
        thread_ = std::thread(&WriteBehind::writeOut, this);
    } catch (const std::system_error& failure) {
        errno = failure.code().value();
        return false;
    }
    return true;
}

bool WriteBehind::write(const char* data, std::size_t size) {
    std::unique_lock lock(mutex_);
    for (std::size_t left = size; left > 0;) {
        if (error_ != 0) {
            errno = error_;
            return false;
        }
        Buffer& buffer = buffers_[handedOver_ % kBuffers];
        std::size_t piece = std::min(left, kBufferSize - buffer.used);
        lock.unlock();  // this buffer is not the thread's until it is handed over
        std::memcpy(buffer.bytes + buffer.used, data, piece);
        lock.lock();
        buffer.used += piece;
        data += piece;
        left -= piece;
        if (buffer.used == kBufferSize) handOver(lock);
    }
    return true;
}

bool WriteBehind::writeDirectly(const char* data, std::size_t size) {
    std::unique_lock lock(mutex_);
    if (buffers_[handedOver_ % kBuffers].used > 0) handOver(lock);
    changed_.wait(lock, [this] { return written_ == handedOver_; });
    if (error_ != 0) {
        errno = error_;
        return false;
    }
    lock.unlock();  // the thread has nothing to write until this thread hands it more
    bool written = platform::writeAll(fd_, data, size);
    int error = errno;
    lock.lock();
    if (!written) {
        error_ = error;
        errno = error;
    }
    return written;
}

// Hands the buffer being filled to the thread, then waits until the next one is free.
void WriteBehind::handOver(std::unique_lock<std::mutex>& lock) {
    ++handedOver_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return handedOver_ - written_ < kBuffers; });
    buffers_[handedOver_ % kBuffers].used = 0;
}

void WriteBehind::writeOut() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return written_ != handedOver_ || finishing_; });
        if (written_ == handedOver_) return;  // finishing, and everything is out
        Buffer& buffer = buffers_[written_ % kBuffers];
        bool failed = error_ != 0;  // after a failure the rest is dropped
        lock.unlock();
        int error = failed || platform::writeAll(fd_, buffer.bytes, buffer.used) ? 0 : errno;
        lock.lock();
        if (error_ == 0) error_ = error;
        ++written_;
        changed_.notify_all();
    }
}

bool WriteBehind::finish() {
    if (!thread_.joinable()) return error_ == 0;
    {
        std::unique_lock lock(mutex_);
        if (buffers_[handedOver_ % kBuffers].used > 0) ++handedOver_;
        finishing_ = true;
        changed_.notify_all();
    }
    thread_.join();
    errno = error_;
    return error_ == 0;
}

}  // namespace kvadrix
