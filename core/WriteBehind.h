// Output written behind the conversion: a sink whose bytes a thread of its
// own writes to a file descriptor, so that composing the next records and
// the kernel's copy of the last ones into the file overlap. The bytes wait in
// a few fixed buffers, handed to the thread in order; once started nothing
// is allocated.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "ByteSink.h"

namespace kvadrix {

class WriteBehind final : public ByteSink {
public:
    WriteBehind() = default;
    ~WriteBehind();  // finishes, the outcome unheard
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Starts the writing thread for `fd`, which stays the caller's. False,
    // errno set, when the thread could not be made.
    bool start(int fd);

    // Copies the bytes into the buffers, handing each full one to the
    // thread. Once a write to the file failed, writes fail with that error.
    bool write(const char* data, std::size_t size) override;
    // Writes the bytes from the calling thread, once the thread has written
    // everything before them.
    bool writeDirectly(const char* data, std::size_t size) override;

    // Writes out what is left and stops the thread. False, errno set, when
    // any write to the file failed.
    bool finish();

private:
    static constexpr std::size_t kBufferSize = std::size_t(1) << 17;
    static constexpr std::size_t kBuffers = 4;

    void handOver(std::unique_lock<std::mutex>& lock);
    void writeOut();

    struct Buffer {
        char bytes[kBufferSize];
        std::size_t used = 0;
    };
    Buffer buffers_[kBuffers];
    // Buffers counted from the start: [written_, handedOver_) wait for the
    // thread, buffers_[handedOver_ % kBuffers] is being filled.
    std::size_t handedOver_ = 0;
    std::size_t written_ = 0;
    bool finishing_ = false;
    int error_ = 0;  // the first failed write's errno
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    int fd_ = -1;
};

}  // namespace kvadrix
