// kvadrix-plot: draws the cutter path of a CLDATA file written by Kvadrix
// as an SVG picture and lists the arcs that deserve a second look.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Arcs.h"
#include "Cldata.h"
#include "Svg.h"

namespace {

constexpr int kDrawn = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr char kHelp[] =
    "Usage: kvadrix-plot [-o PICTURE.svg] FILE_t.dat\n"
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
    "Options:\n"
    "  -o, --output FILE  write the picture to FILE\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 the picture was written (whether or not arcs were listed);\n"
    "1 the file cannot be read, is not a CLDATA file written by Kvadrix, or the\n"
    "picture cannot be written; 2 the command line is wrong.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "kvadrix-plot: %s\nTry 'kvadrix-plot --help' for more information.\n", message.c_str());
    return kUsage;
}

std::string baseName(const std::string& path) {
    if (path == "-") return "standard input";
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the whole picture; false with errno set when it did not all arrive.
bool writeAll(std::FILE* file, const std::string& bytes) {
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fflush(file) == 0 && written && !std::ferror(file);
}

// A picture that could not be written whole is removed; only a regular
// file, never a device such as /dev/full or what a link points to.
void removePicture(const std::string& name) {
    struct stat status;
    if (lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) unlink(name.c_str());
}

void listReview(const kvadrix::plot::Cldata& data, const std::vector<kvadrix::plot::Arc>& arcs,
                const std::string& input) {
    std::size_t count = 0;
    for (const auto& arc : arcs) count += arc.deservesLook(data) ? 1 : 0;
    if (count == 0) return;
    std::fprintf(stderr, "kvadrix-plot: %s: %zu %s a second look:\n", input.c_str(), count,
                 count == 1 ? "arc deserves" : "arcs deserve");
    for (const auto& arc : arcs) {
        if (!arc.deservesLook(data)) continue;
        const auto& c = data.circles[arc.circle];
        const auto& closing = data.points[arc.closing];
        std::string circle = std::string(data.textOf(c.centreX)) + "," + std::string(data.textOf(c.centreY)) +
                             " radius " + std::string(data.textOf(c.radius));
        std::string end = std::string(data.textOf(closing.x)) + "," + std::string(data.textOf(closing.y));
        if (arc.closingOffCircle()) {
            std::fprintf(stderr, "  line %d: %s arc about %s: its closing point %s (line %d) is %.3f off the circle\n",
                         c.line, c.clockwise ? "G2" : "G3", circle.c_str(), end.c_str(), closing.line,
                         arc.closingOffset);
        }
        if (arc.bare(data)) {
            std::fprintf(stderr,
                         "  line %d: %s arc about %s: no approximation point before its closing point %s (line %d);"
                         " an arc over more than one quadrant?\n",
                         c.line, c.clockwise ? "G2" : "G3", circle.c_str(), end.c_str(), closing.line);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    bool haveInput = false, haveOutput = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? kDrawn : kFailed;
        }
        if (!optionsEnded && arg == "--version") {
            std::printf("kvadrix-plot %s\n", KVADRIX_VERSION);
            return kDrawn;
        }
        if (!optionsEnded && (arg == "-o" || arg == "--output" || arg.starts_with("--output="))) {
            if (haveOutput) return usageError("the picture file is named twice");
            if (arg.starts_with("--output=")) {
                output = arg.substr(9);
            } else if (i + 1 < argc) {
                output = argv[++i];
            } else {
                return usageError("option " + arg + " needs a file name");
            }
            if (output.empty()) return usageError("the picture file's name is empty");
            haveOutput = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (haveInput) {
            return usageError("only one CLDATA file can be drawn at a time");
        } else {
            input = arg;
            haveInput = true;
        }
    }
    if (!haveInput) return usageError("no CLDATA file named");

    try {
        kvadrix::plot::Cldata data = kvadrix::plot::readCldataFile(input);
        std::vector<kvadrix::plot::Arc> arcs = kvadrix::plot::readArcs(data);
        std::string picture = kvadrix::plot::renderSvg(data, arcs, baseName(input));
        listReview(data, arcs, input);

        if (!haveOutput) {
            if (!writeAll(stdout, picture)) {
                std::fprintf(stderr, "kvadrix-plot: cannot write the picture: %s\n", std::strerror(errno));
                return kFailed;
            }
            return kDrawn;
        }
        std::FILE* file = std::fopen(output.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "kvadrix-plot: cannot create %s: %s\n", output.c_str(), std::strerror(errno));
            return kFailed;
        }
        bool written = writeAll(file, picture);
        int error = errno;
        if (std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "kvadrix-plot: cannot write %s: %s\n", output.c_str(),
                         std::strerror(written ? errno : error));
            removePicture(output);
            return kFailed;
        }
        return kDrawn;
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
