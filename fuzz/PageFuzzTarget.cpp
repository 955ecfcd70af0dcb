// The review page's writer on arbitrary bytes: the first byte picks the
// machine (its value % 3 + 1) and the edition (its value / 3 odd: the
// earlier one); the rest is the part program. A finding is a crash, a
// sanitizer report, a hang, or a page whose data does not parse as the page
// parses it (JSON), whose typed arrays disagree in length, or whose listing
// has not exactly the file's lines. The findings are made up (every line's
// own bytes as the text of a finding on it), an arc gets at most 200 points,
// and the page's limits are small, so that thinning, the records' text cut
// short and the data limit come into play: the writer, not the check or the
// arcs, is what is fuzzed here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Conversion.h"
#include "Page.h"
#include "Text.h"

namespace {

[[noreturn]] void wrong(const std::string& what) {
    std::fprintf(stderr, "kvadrix page fuzz: %s\n", what.c_str());
    std::abort();
}

// The lines of a file: cut at every LF, a last line without one counted too.
std::size_t fileLines(std::string_view bytes) {
    std::size_t lines = 0;
    for (std::size_t at = 0; at < bytes.size(); ++lines) {
        std::size_t end = bytes.find('\n', at);
        at = end == std::string_view::npos ? bytes.size() : end + 1;
    }
    return lines;
}

// Bytes of a base 64 text, as the page's atob reads it.
std::size_t decodedSize(const nlohmann::json& text) {
    const std::string& digits = text.get_ref<const std::string&>();
    if (digits.size() % 4 != 0) wrong("a typed array is no base 64");
    std::size_t padding = digits.ends_with("==") ? 2 : digits.ends_with("=") ? 1 : 0;
    return digits.size() / 4 * 3 - padding;
}

void checkProgram(const nlohmann::json& program, std::size_t lines) {
    if (program.at("listing").size() != lines) {
        wrong("listing of " + std::to_string(program.at("listing").size()) + " lines for a file of " +
              std::to_string(lines));
    }
    std::size_t blocks = decodedSize(program.at("lines")) / 4;
    for (const char* field : {"pointEnds", "recordEnds", "recordCounts", "endZ", "feeds"}) {
        if (decodedSize(program.at(field)) != 4 * blocks) wrong(std::string(field) + " is not one a block");
    }
    if (decodedSize(program.at("flags")) != blocks) wrong("flags are not one a block");
    std::size_t points = decodedSize(program.at("kinds"));
    if (decodedSize(program.at("points")) != 24 * points) wrong("points are not three coordinates each");
    if (decodedSize(program.at("circles")) != 12 * (decodedSize(program.at("circleBlocks")) / 4)) {
        wrong("circles are not one a SURFACE/ record");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    int machine = data[0] % 3 + 1;
    bool legacy = (data[0] / 3) % 2 == 1;
    std::string program(reinterpret_cast<const char*>(data + 1), size - 1);

    kvadrix::plot::PageContent content;
    content.original.path = kvadrix::plot::PathRecorder(kvadrix::plot::PageLimits{400, 2048});
    content.heading = {program.substr(0, 12), machine, legacy};
    content.original.listing = kvadrix::plot::listingText(program);
    long line = 1;
    for (std::size_t at = 0; at < program.size(); ++line) {
        std::size_t end = std::min(program.find('\n', at), program.size());
        content.original.findings.push_back({line, program.substr(at, std::min<std::size_t>(end - at, 8)), program.substr(at, end - at)});
        at = end + 1;
    }
    std::FILE* input = fmemopen(program.data(), program.size(), "rb");
    if (input == nullptr) wrong("cannot open the program");
    kvadrix::ConversionJob job;
    job.input = input;  // no output, as kvadrix-plot converts
    job.machineNumber = machine;
    job.observer = &content.original.path;
    job.arcPointBudget = 200;
    kvadrix::convert(job, legacy);
    std::fclose(input);
    if (!kvadrix::plot::fitPage(content, std::size_t(16) << 10) && content.original.path.arcPointCount() > 0) {
        wrong("a page too large for its limit has arc points left");
    }

    char* page = nullptr;
    std::size_t pageSize = 0;
    std::FILE* out = open_memstream(&page, &pageSize);
    if (out == nullptr) wrong("cannot open the page's stream");
    bool written = kvadrix::plot::writePage(out, content);
    std::fclose(out);
    if (!written) wrong("the page was not written");
    std::string_view text = kvadrix::plot::pageData(std::string_view(page, pageSize));
    try {
        nlohmann::json parsed = nlohmann::json::parse(text);
        checkProgram(parsed.at("original"), fileLines(program));
        if (text.find('<') != std::string_view::npos) wrong("a '<' in the page's data");
    } catch (const nlohmann::json::exception& error) {
        wrong(std::string("the page's data does not parse: ") + error.what());
    }
    std::free(page);
    return 0;
}
