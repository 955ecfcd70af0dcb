// The findings are made up (every line's own bytes as the text of a finding
// on it), an arc gets at most 200 points, and the page's limits are small,
// so that thinning, the records' text cut short and the data limit come into
// play: the writer, not the check or the arcs, is what is fuzzed here.
#include "PageHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Conversion.h"
#include "Page.h"
#include "Text.h"

namespace kvadrix::fuzz {

namespace {

// What went wrong with the page, thrown from where it was seen.
struct Wrong {
    std::string what;
};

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
    if (digits.size() % 4 != 0) throw Wrong{"a typed array is no base 64"};
    std::size_t padding = digits.ends_with("==") ? 2 : digits.ends_with("=") ? 1 : 0;
    return digits.size() / 4 * 3 - padding;
}

void checkProgram(const nlohmann::json& program, std::size_t lines) {
    if (program.at("listing").size() != lines) {
        throw Wrong{"listing of " + std::to_string(program.at("listing").size()) + " lines for a file of " +
                    std::to_string(lines)};
    }
    std::size_t blocks = decodedSize(program.at("lines")) / 4;
    for (const char* field : {"pointEnds", "recordEnds", "recordCounts", "endZ", "feeds"}) {
        if (decodedSize(program.at(field)) != 4 * blocks) throw Wrong{std::string(field) + " is not one a block"};
    }
    if (decodedSize(program.at("flags")) != blocks) throw Wrong{"flags are not one a block"};
    std::size_t points = decodedSize(program.at("kinds"));
    if (decodedSize(program.at("points")) != 24 * points) throw Wrong{"points are not three coordinates each"};
    if (decodedSize(program.at("circles")) != 12 * (decodedSize(program.at("circleBlocks")) / 4)) {
        throw Wrong{"circles are not one a SURFACE/ record"};
    }
}

// The arc points thinning could leave out: all but a first point of the
// path, which has no point before it to be close to (an arc at the start of
// a program without FROM/ begins the path with one of its points).
std::size_t thinnableArcPoints(const plot::PathRecorder& path) {
    std::size_t points = path.arcPointCount();
    bool firstIsArc = !path.pointKinds.empty() && path.pointKinds.front() == plot::PathRecorder::kPointArc;
    return points - (firstIsArc ? 1 : 0);
}

void writeAndCheckPage(const std::string& program, int machine, bool legacy) {
    plot::PageContent content;
    content.original.path = plot::PathRecorder(plot::PageLimits{400, 2048});
    content.heading = {program.substr(0, 12), machine, legacy};
    content.original.listing = plot::listingText(program);
    long line = 1;
    for (std::size_t at = 0; at < program.size(); ++line) {
        std::size_t end = std::min(program.find('\n', at), program.size());
        content.original.findings.push_back({line, program.substr(at, std::min<std::size_t>(end - at, 8)), program.substr(at, end - at)});
        at = end + 1;
    }
    std::string bytes = program;  // fmemopen wants a buffer of its own
    std::FILE* input = fmemopen(bytes.data(), bytes.size(), "rb");
    if (input == nullptr) throw Wrong{"cannot open the program"};
    ConversionJob job;
    job.input = input;  // no output, as kvadrix-plot converts
    job.machineNumber = machine;
    job.observer = &content.original.path;
    job.arcPointBudget = 200;
    convert(job, legacy);
    std::fclose(input);
    if (!plot::fitPage(content, std::size_t(16) << 10) && thinnableArcPoints(content.original.path) > 0) {
        throw Wrong{"a page too large for its limit has arc points left"};
    }

    char* page = nullptr;
    std::size_t pageSize = 0;
    std::FILE* out = open_memstream(&page, &pageSize);
    if (out == nullptr) throw Wrong{"cannot open the page's stream"};
    bool written = plot::writePage(out, content);
    std::fclose(out);
    std::unique_ptr<char, decltype(&std::free)> owned(page, &std::free);
    if (!written) throw Wrong{"the page was not written"};
    std::string_view text = plot::pageData(std::string_view(page, pageSize));
    try {
        nlohmann::json parsed = nlohmann::json::parse(text);
        checkProgram(parsed.at("original"), fileLines(program));
        if (text.find('<') != std::string_view::npos) throw Wrong{"a '<' in the page's data"};
    } catch (const nlohmann::json::exception& error) {
        throw Wrong{std::string("the page's data does not parse: ") + error.what()};
    }
}

}  // namespace

std::string pageInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    int machine = data[0] % 3 + 1;
    bool legacy = (data[0] / 3) % 2 == 1;
    try {
        writeAndCheckPage(std::string(reinterpret_cast<const char*>(data + 1), size - 1), machine, legacy);
    } catch (const Wrong& wrong) {
        return wrong.what;
    }
    return {};
}

}  // namespace kvadrix::fuzz
