// Where a conversion's records go when not into a stream: a writer of its
// own, such as the thread that writes them behind the conversion.
#pragma once

#include <cstddef>

namespace kvadrix {

class ByteSink {
public:
    // Takes all of `data`. False, errno set, once a write to the file failed:
    // then every later write fails the same way.
    virtual bool write(const char* data, std::size_t size) = 0;
    // The same for a caller that is a writing thread of its own: a sink that
    // writes on a thread of its own (WriteBehind) writes these bytes from the
    // caller's thread instead, once everything before them is written, which
    // spares copying them.
    virtual bool writeDirectly(const char* data, std::size_t size) { return write(data, size); }

protected:
    ~ByteSink() = default;
};

}  // namespace kvadrix
