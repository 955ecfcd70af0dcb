// The checker's libFuzzer entry point: a finding is a crash, a sanitizer
// report, a hang, or a run that the harness calls wrong.
#include <cstdio>
#include <cstdlib>

#include "CheckHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = kvadrix::fuzz::checkInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "kvadrix-check fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
