// One check of arbitrary bytes, the way kvadrix-check runs it: the first byte
// picks the machine (its value % 3, plus 1) and the edition (its bit 0x10:
// the earlier one); the rest is the part program. Shared by the checker's
// fuzzer and by the replay of the kept findings in the test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvadrix::fuzz {

// Checks `data` and returns an empty text when the run behaved, otherwise
// what went wrong: a finding line that is not GNU style, a JSON or SARIF
// object that is not well-formed UTF-8 or does not parse, counts that
// disagree.
std::string checkInput(const std::uint8_t* data, std::size_t size);

}  // namespace kvadrix::fuzz
