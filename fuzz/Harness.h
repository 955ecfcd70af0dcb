// One conversion of arbitrary bytes, the way the program runs it: the first
// byte picks the machine, the rest is the part program. Shared by the fuzzers
// and by the replay of the kept findings in the test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvadrix::fuzz {

// Output the sink takes before it fails like a full disk.
inline constexpr std::size_t kDiskCapacity = std::size_t(1) << 20;

// Converts `data` and returns an empty text when the run behaved, otherwise
// what went wrong.
std::string convertInput(const std::uint8_t* data, std::size_t size);

}  // namespace kvadrix::fuzz
