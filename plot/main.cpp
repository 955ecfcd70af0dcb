// kvadrix-plot: draws the cutter path of a CLDATA file written by Kvadrix
// as an SVG picture and lists the arcs that deserve a second look.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <string>

#include "Arcs.h"
#include "Check.h"
#include "Fix.h"
#include "LineDiff.h"
#include "OutputFile.h"
#include "Cldata.h"
#include "Page.h"
#include "Svg.h"
#include "Text.h"

namespace {

constexpr int kDrawn = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr char kHelp[] =
    "Usage: kvadrix-plot [-o PICTURE.svg] FILE_t.dat\n"
    "       kvadrix-plot --html -m MACHINE [--legacy] [-o PAGE.html] PART.UP\n"
    "\n"
    "Draws the cutter path of a CLDATA file written by kvadrix or kvadrix-legacy\n"
    "as an SVG picture of the XY plane: the straight moves, the approximation\n"
    "points of every arc, its SURFACE/ circle drawn lightly, the start point and\n"
    "a scale bar. The picture goes to standard output unless -o names a file;\n"
    "FILE '-' is standard input.\n"
    "\n"
    "Arcs that deserve a second look are marked in red in the picture and listed\n"
    "on standard error with the line of their SURFACE/ record:\n"
    "  - the closing point is farther than 0.02 from the circle: the part\n"
    "    program's end point of the arc is not on its circle;\n"
    "  - a circle of radius 1 or more got no approximation point at all, as an\n"
    "    arc over more than one quadrant does: the part program must split every\n"
    "    circle into quarter arcs.\n"
    "\n"
    "With --html it converts the part program PART.UP itself, as kvadrix (or\n"
    "kvadrix-legacy) would for MACHINE, and writes a review page: one HTML file\n"
    "that opens from disk in a browser, with the converted path beside the\n"
    "program's listing, each move linked to the line that made it, and the\n"
    "findings of kvadrix-check in red on their lines and moves.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     write the picture or page to FILE ('-': standard output)\n"
    "      --html            write the review page of a part program\n"
    "  -m, --machine NUMBER  the machine the part program is converted for (1, 2, 3)\n"
    "      --legacy          convert as the earlier edition, kvadrix-legacy, does\n"
    "      --fix             draw beside the part program its copy mended as\n"
    "                        kvadrix-check --fix mends it, and list the changed lines\n"
    "      --against COPY    the same with COPY, a changed copy of the part program\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 0 the picture or page was written (whether or not arcs were\n"
    "listed or findings shown); 1 the file cannot be read, is not a CLDATA file\n"
    "written by Kvadrix, or the output cannot be written; 2 the command line is\n"
    "wrong.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "kvadrix-plot: %s\nTry 'kvadrix-plot --help' for more information.\n", message.c_str());
    return kUsage;
}

std::string baseName(const std::string& path) {
    if (path == "-") return "standard input";
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Options {
    std::string input;
    std::string output = "-";  // standard output
    bool html = false;
    int machine = 0;
    bool haveMachine = false;
    bool legacy = false;
    bool fix = false;
    std::string against;  // a changed copy of the part program, drawn beside it
};

void listReview(const kvadrix::plot::Picture& picture, const std::string& input) {
    std::size_t count = picture.review.size();
    if (count == 0) return;
    std::fprintf(stderr, "kvadrix-plot: %s: %zu %s a second look:\n", input.c_str(), count,
                 count == 1 ? "arc deserves" : "arcs deserve");
    for (const auto& arc : picture.review) {
        std::string circle = arc.centreX + "," + arc.centreY + " radius " + arc.radius;
        std::string end = arc.closing.xText + "," + arc.closing.yText;
        if (arc.arc.closingOffCircle()) {
            std::fprintf(stderr, "  line %d: %s arc about %s: its closing point %s (line %d) is %.3f off the circle\n",
                         arc.circleLine, arc.clockwise ? "G2" : "G3", circle.c_str(), end.c_str(), arc.closing.line,
                         arc.arc.closingOffset);
        }
        if (arc.arc.bare()) {
            std::fprintf(stderr,
                         "  line %d: %s arc about %s: no approximation point before its closing point %s (line %d);"
                         " an arc over more than one quadrant?\n",
                         arc.circleLine, arc.clockwise ? "G2" : "G3", circle.c_str(), end.c_str(), arc.closing.line);
        }
    }
}

// Parses the command line; returns -1 to go on, or the exit status.
int parseOptions(int argc, char** argv, Options& options) {
    enum { kVersion = 1000, kHtml, kLegacy, kFix, kAgainst };
    static const option kLong[] = {
        {"output", required_argument, nullptr, 'o'}, {"html", no_argument, nullptr, kHtml},
        {"machine", required_argument, nullptr, 'm'}, {"legacy", no_argument, nullptr, kLegacy},
        {"help", no_argument, nullptr, 'h'},         {"version", no_argument, nullptr, kVersion},
        {"fix", no_argument, nullptr, kFix},         {"against", required_argument, nullptr, kAgainst},
        {nullptr, 0, nullptr, 0}};
    bool haveOutput = false;
    opterr = 0;
    for (int option; (option = getopt_long(argc, argv, ":o:m:h", kLong, nullptr)) != -1;) {
        switch (option) {
            case 'h':
                std::fputs(kHelp, stdout);
                return std::fflush(stdout) == 0 ? kDrawn : kFailed;
            case kVersion:
                std::printf("kvadrix-plot %s\n", KVADRIX_VERSION);
                return kDrawn;
            case 'o':
                if (haveOutput) return usageError("the output file is named twice");
                if (*optarg == '\0') return usageError("the output file's name is empty");
                options.output = optarg;
                haveOutput = true;
                break;
            case 'm': {
                char* end = nullptr;
                errno = 0;
                long machine = std::strtol(optarg, &end, 10);
                if (*optarg == '\0' || *end != '\0' || errno != 0 || machine < INT_MIN || machine > INT_MAX) {
                    return usageError(std::string("the machine number is not a number: ") + optarg);
                }
                options.machine = int(machine);
                options.haveMachine = true;
                break;
            }
            case kHtml: options.html = true; break;
            case kLegacy: options.legacy = true; break;
            case kFix: options.fix = true; break;
            case kAgainst: options.against = optarg; break;
            case ':': return usageError(std::string("option ") + argv[optind - 1] + " needs a file name");
            default:
                return usageError("unknown option " + (optopt != 0 ? std::string("-") + char(optopt) : std::string(argv[optind - 1])));
        }
    }
    const char* what = options.html ? "part program" : "CLDATA file";
    if (optind == argc) return usageError(std::string("no ") + what + " named");
    if (optind + 1 < argc) return usageError(std::string("only one ") + what + " can be drawn at a time");
    options.input = argv[optind];
    if (options.html && !options.haveMachine) return usageError("--html needs the machine: -m 1, 2 or 3");
    if (!options.html && (options.haveMachine || options.legacy || options.fix || !options.against.empty())) {
        return usageError("-m, --legacy, --fix and --against go with --html: a CLDATA file is drawn as it is");
    }
    if (options.fix && !options.against.empty()) return usageError("--fix and --against each name the copy: give one");
    return -1;
}

// Writes to standard output, to a device or pipe named, or else to a file
// that appears whole or not at all (an earlier file of its name stays).
int writeOutput(const Options& options, const std::function<bool(std::FILE*)>& write) {
    const std::string& name = options.output;
    auto failed = [&](const char* what) {
        std::fprintf(stderr, "kvadrix-plot: cannot %s %s: %s\n", what, name == "-" ? "to standard output" : name.c_str(),
                     std::strerror(errno));
        return kFailed;
    };
    struct stat status;
    bool device = name != "-" && stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
    if (name == "-" || device) {
        std::FILE* file = name == "-" ? stdout : std::fopen(name.c_str(), "wb");
        if (file == nullptr) return failed("create");
        bool written = write(file);
        int error = errno;
        if (file != stdout && std::fclose(file) != 0 && written) return failed("write");
        errno = error;
        return written ? kDrawn : failed("write");
    }
    kvadrix::OutputFile file;
    if (!file.create(name)) return failed("create");
    static char buffer[1 << 16];
    std::setvbuf(file.stream(), buffer, _IOFBF, sizeof buffer);
    if (!write(file.stream())) {
        int error = errno;
        file.discard();
        errno = error;
        return failed("write");
    }
    return file.commit() ? kDrawn : failed("write");
}

int drawPicture(const Options& options) {
    kvadrix::plot::Picture picture;
    kvadrix::plot::readCldataFile(options.input, picture);
    listReview(picture, options.input);
    return writeOutput(options, [&](std::FILE* out) {
        errno = 0;
        return kvadrix::plot::writeSvg(picture, baseName(options.input), out);
    });
}

// The whole part program; false with errno set when it cannot be read.
bool readProgram(const std::string& path, std::string& text) {
    bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char piece[1 << 16];
    std::size_t got;
    errno = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) text.append(piece, got);
    bool failed = std::ferror(file) != 0;
    int error = errno;
    if (!standardInput) std::fclose(file);
    errno = error != 0 ? error : EIO;
    return !failed;
}

// The program's text as a stream to read, once per pass over it.
std::FILE* openText(std::string& text) {
    return text.empty() ? std::fopen("/dev/null", "rb") : fmemopen(text.data(), text.size(), "rb");
}

// The findings of kvadrix-check, in line order.
std::vector<kvadrix::plot::Finding> checkProgram(std::string& program, const Options& options) {
    std::vector<kvadrix::plot::Finding> findings;
    std::FILE* input = openText(program);
    if (input == nullptr) throw std::runtime_error(std::string("cannot check the part program: ") + std::strerror(errno));
    kvadrix::check::CheckJob job;
    job.input = input;
    job.machineNumber = options.machine;
    job.legacyEdition = options.legacy;
    job.onFinding = [&](const kvadrix::check::Finding& finding) {
        findings.push_back({finding.line, kvadrix::check::codeName(finding.code), finding.text});
    };
    kvadrix::check::checkProgram(job);
    std::fclose(input);
    return findings;
}

// The path of the part program, its conversion watched block by block.
void recordPath(std::string& program, const Options& options, kvadrix::plot::PathRecorder& path) {
    std::FILE* input = openText(program);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (input == nullptr || sink == nullptr) {
        int error = errno;
        if (input != nullptr) std::fclose(input);
        if (sink != nullptr) std::fclose(sink);
        throw std::runtime_error(std::string("cannot convert the part program: ") + std::strerror(error));
    }
    kvadrix::ConversionJob job;
    job.input = input;
    job.output = sink;
    job.machineNumber = options.machine;
    job.observer = &path;
    job.arcPointBudget = kvadrix::plot::kArcPointBudget;
    kvadrix::convert(job, options.legacy);
    std::fclose(input);
    std::fclose(sink);
}

// The lines of the original that the mended copy changed, with the findings
// the mend took away and those it left.
std::vector<kvadrix::plot::Change> changedLines(const kvadrix::check::FixResult& fix) {
    std::vector<kvadrix::plot::Change> changes(fix.original.lines.size());
    for (std::size_t i = 0; i < changes.size(); ++i) changes[i].line = long(i + 1);
    for (std::size_t i = 0; i < fix.mended.lines.size(); ++i) {
        long origin = fix.mended.lines[i].origin;
        if (origin < 1 || std::size_t(origin) > changes.size()) continue;
        kvadrix::plot::Change& change = changes[std::size_t(origin - 1)];
        if (change.mendedCount++ == 0) change.mendedFirst = long(i + 1);
    }
    for (const auto& finding : fix.mendedFindings) {
        if (finding.line >= 1 && std::size_t(finding.line) <= changes.size()) changes[std::size_t(finding.line - 1)].notes.push_back(finding.text);
    }
    for (const auto& finding : fix.remaining) {
        if (finding.line >= 1 && std::size_t(finding.line) <= changes.size()) {
            changes[std::size_t(finding.line - 1)].notes.push_back("осталось: " + finding.text);
        }
    }
    std::vector<kvadrix::plot::Change> changed;
    for (kvadrix::plot::Change& change : changes) {
        const auto& before = fix.original.lines[std::size_t(change.line - 1)];
        bool same = change.mendedCount == 1 && fix.mended.lines[std::size_t(change.mendedFirst - 1)].text == before.text;
        if (!same) changed.push_back(std::move(change));
    }
    return changed;
}

// The lines of the original that a copy changed, as the fewest lines added
// and taken away tell them.
std::vector<kvadrix::plot::Change> changedLines(std::string_view original, std::string_view copy) {
    auto texts = [](std::string_view text) {
        std::vector<std::string> lines;
        for (auto& line : kvadrix::check::splitLines(text).lines) lines.push_back(std::move(line.text));
        return lines;
    };
    std::vector<std::string> before = texts(original), after = texts(copy);
    std::vector<kvadrix::plot::Change> changes;
    for (const kvadrix::plot::Hunk& hunk : kvadrix::plot::differingLines(before, after)) {
        if (hunk.original == 0) {  // lines added: shown with the line before them, or the first
            if (before.empty()) continue;
            long line = long(std::max<std::size_t>(hunk.originalAt, 1));
            changes.push_back({line, long(hunk.originalAt > 0 ? hunk.copyAt : 1), long(hunk.copy + 1), {}});
            continue;
        }
        // Line by line; the last line of the stretch takes the copy's lines left over.
        for (std::size_t t = 0; t < hunk.original; ++t) {
            bool last = t + 1 == hunk.original;
            std::size_t count = last ? (hunk.copy > t ? hunk.copy - t : 0) : t < hunk.copy ? 1 : 0;
            changes.push_back({long(hunk.originalAt + t + 1), long(hunk.copyAt + t + 1), long(count), {}});
        }
    }
    return changes;
}

void addCopy(kvadrix::plot::PageContent& content, std::string& copy, const std::string& name, const Options& options) {
    content.haveMended = true;
    content.mendedName = baseName(name);
    content.mended.listing = kvadrix::plot::listingText(copy);
    recordPath(copy, options, content.mended.path);
}

void addMendedCopy(kvadrix::plot::PageContent& content, std::string_view program, const Options& options) {
    kvadrix::check::FixResult fix = kvadrix::check::fixProgram(program, options.machine, options.legacy);
    std::string mended = kvadrix::check::joinLines(fix.mended);
    addCopy(content, mended, kvadrix::check::fixedName(options.input), options);
    content.changes = changedLines(fix);
}

// Checks the part program, converts it with the core watching every block,
// and writes the page.
int writePage(const Options& options) {
    std::string program;
    if (!readProgram(options.input, program)) {
        std::fprintf(stderr, "kvadrix-plot: cannot read %s: %s\n", options.input.c_str(), std::strerror(errno));
        return kFailed;
    }
    kvadrix::plot::PageContent content;
    content.heading = {baseName(options.input), options.machine, options.legacy};
    // The check converts the program too: it runs beside the page's conversion.
    auto findings = std::async(std::launch::async, [&] { return checkProgram(program, options); });
    content.original.listing = kvadrix::plot::listingText(program);
    recordPath(program, options, content.original.path);
    content.original.findings = findings.get();
    if (options.fix) addMendedCopy(content, program, options);
    if (!options.against.empty()) {
        std::string copy;
        if (!readProgram(options.against, copy)) {
            std::fprintf(stderr, "kvadrix-plot: cannot read %s: %s\n", options.against.c_str(), std::strerror(errno));
            return kFailed;
        }
        addCopy(content, copy, options.against, options);
        content.changes = changedLines(program, copy);
    }
    if (!kvadrix::plot::fitPage(content)) {
        std::fprintf(stderr, "kvadrix-plot: %s: программа слишком велика для страницы: её данные без точек дуг "
                             "занимают %zu МиБ, страница вмещает %zu МиБ\n",
                     options.input.c_str(), kvadrix::plot::pageDataBytes(content) >> 20, kvadrix::plot::kPageDataLimit >> 20);
        return kFailed;
    }
    return writeOutput(options, [&](std::FILE* out) {
        errno = 0;
        return kvadrix::plot::writePage(out, content);
    });
}

}  // namespace

int main(int argc, char** argv) {
    kvadrix::cleanUpOnEndingSignals();
    Options options;
    if (int status = parseOptions(argc, argv, options); status >= 0) return status;
    const std::string& input = options.input;
    try {
        return options.html ? writePage(options) : drawPicture(options);
    } catch (const kvadrix::plot::FormatError& error) {
        if (error.line() > 0) {
            std::fprintf(stderr, "kvadrix-plot: %s: line %d: %s\n", input.c_str(), error.line(), error.what());
        } else {
            std::fprintf(stderr, "kvadrix-plot: %s: %s\n", input.c_str(), error.what());
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kvadrix-plot: %s: not enough memory to draw it\n", input.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kvadrix-plot: %s\n", error.what());
    }
    return kFailed;
}
