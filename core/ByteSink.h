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

protected:
    ~ByteSink() = default;
};

}  // namespace kvadrix
