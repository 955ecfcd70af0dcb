// The libFuzzer entry point of the mender: a finding is a crash, a sanitizer
// report, a hang, or a mend that the harness calls wrong.
#include <cstdio>
#include <cstdlib>

#include "MendHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = kvadrix::fuzz::mendInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "kvadrix mend fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
