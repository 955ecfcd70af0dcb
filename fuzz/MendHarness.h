// One kvadrix-check --fix of arbitrary bytes: the first byte picks the machine
// and the edition, the rest is the part program. Shared by the mender's
// fuzzer and by the replay of its kept findings in the test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvadrix::fuzz {

// Mends `data` and returns an empty text when the mend behaved: every kept
// mend holds its proof, every changed line has its note and every note its
// changed line, and mending the copy again changes nothing. Otherwise what went wrong.
std::string mendInput(const std::uint8_t* data, std::size_t size);

}  // namespace kvadrix::fuzz
