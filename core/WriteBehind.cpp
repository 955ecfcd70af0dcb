#include "WriteBehind.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <system_error>
#include <utility>

namespace kvadrix {

WriteBehind::~WriteBehind() { finish(); }

bool WriteBehind::start(int fd) {
    cookie_io_functions_t io{};
    io.write = &WriteBehind::take;
    stream_ = fopencookie(this, "w", io);
    if (stream_ == nullptr) return false;
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    fd_ = fd;
    // The thread takes no signal: handlers run where the dialogue runs.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        thread_ = std::thread(&WriteBehind::writeOut, this);
    } catch (const std::system_error& failure) {
        errno = failure.code().value();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (thread_.joinable()) return true;
    int error = errno;
    std::fclose(std::exchange(stream_, nullptr));
    errno = error;
    return false;
}

// The stream's write: copies into the buffer being filled, handing each full
// one to the thread. A failed write to the file is told as nothing taken (the
// stream then sets its error flag) with errno set: a cookie stream that
// reports -1 sends glibc past the end of the bytes it was given.
ssize_t WriteBehind::take(void* self, const char* data, std::size_t size) {
    auto& behind = *static_cast<WriteBehind*>(self);
    std::unique_lock lock(behind.mutex_);
    for (std::size_t left = size; left > 0;) {
        if (behind.error_ != 0) {
            errno = behind.error_;
            return 0;
        }
        Buffer& buffer = behind.buffers_[behind.handedOver_ % kBuffers];
        std::size_t piece = std::min(left, kBufferSize - buffer.used);
        lock.unlock();  // this buffer is not the thread's until it is handed over
        std::memcpy(buffer.bytes + buffer.used, data, piece);
        lock.lock();
        buffer.used += piece;
        data += piece;
        left -= piece;
        if (buffer.used == kBufferSize) behind.handOver(lock);
    }
    return ssize_t(size);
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
        int error = failed || writeAll(buffer.bytes, buffer.used) ? 0 : errno;
        lock.lock();
        if (error_ == 0) error_ = error;
        ++written_;
        changed_.notify_all();
    }
}

bool WriteBehind::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd_, data, size);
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

bool WriteBehind::finish() {
    if (stream_ == nullptr) return true;
    std::fflush(stream_);
    {
        std::unique_lock lock(mutex_);
        if (buffers_[handedOver_ % kBuffers].used > 0) ++handedOver_;
        finishing_ = true;
        changed_.notify_all();
    }
    thread_.join();
    std::fclose(std::exchange(stream_, nullptr));
    errno = error_;
    return error_ == 0;
}

}  // namespace kvadrix
