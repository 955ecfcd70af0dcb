// The libFuzzer entry point of the review page's writer: a finding is a
// crash, a sanitizer report, a hang, or a page that the harness calls wrong.
#include <cstdio>
#include <cstdlib>

#include "PageHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = kvadrix::fuzz::pageInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "kvadrix page fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
