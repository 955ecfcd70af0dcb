// The review page's writer on arbitrary bytes: the first byte picks the
// machine (its value % 3 + 1) and the edition (its value / 3 odd: the
// earlier one); the rest is the part program. Shared by the page's fuzzer
// and by the replay of its kept findings in the test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvadrix::fuzz {

// Writes the page of `data` and returns an empty text when the page
// behaved: its data parses as the page parses it (JSON), its typed arrays
// agree in length, its listing has exactly the file's lines, and a page too
// large for its limit has no arc point left that thinning could take.
// Otherwise what went wrong.
std::string pageInput(const std::uint8_t* data, std::size_t size);

}  // namespace kvadrix::fuzz
