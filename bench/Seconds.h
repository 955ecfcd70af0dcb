// Wall time of one piece of work, for contenders timed one after the other.
#pragma once

#include <chrono>

namespace kvadrix::bench {

template <typename F>
double seconds(F&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kvadrix::bench
