// Reading a CLDATA file as Kvadrix writes it: the header `3 3##`, the
// TOOLNO/ record, FEDRAT/, FROM/, GOTO/ and SURFACE/ records, and FINI.
// Anything else is refused with the line it was found on. The records are
// handed one by one to a RecordSink as they are read, so a file is never
// held whole; parseCldata keeps them all, for a small file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "InputFile.h"

namespace kvadrix::plot {

// Largest file read: a picture of more has no use.
inline constexpr std::size_t kMaxFileSize = kWholeFileLimit;
// Longer than any record Kvadrix writes (four numbers of 40 digits and a tool name).
inline constexpr std::size_t kMaxLineLength = 1000;
// Kvadrix's numbers stay far below this; anything larger is not its output.
inline constexpr double kMaxMagnitude = 1e100;

// A number as written in the file: its value and where its text is.
struct Number {
    double value = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// A FROM/ or GOTO/ record: a point the cutter moves to.
struct Point {
    Number x, y, z;
    int line = 0;
    bool from = false;
    bool followsPoint = false;  // the record before it is a FROM/ or GOTO/ too
};

// A SURFACE/ record: the circle of the arc whose points follow it.
struct Circle {
    Number centreX, centreY, z, radius;
    bool clockwise = false;  // axis 0,0,-1 (G2); 0,0,1 is counter-clockwise (G3)
    int line = 0;
    std::size_t nextPoint = 0;  // index in `points` of the first GOTO/ after it
};

struct Cldata {
    std::string text;  // the numbers' texts; every Number refers into it
    std::string tool;  // the TOOLNO/ text, as bytes
    std::vector<Point> points;
    std::vector<Circle> circles;
    std::size_t feedCount = 0;

    std::string_view textOf(const Number& n) const { return std::string_view(text).substr(n.offset, n.length); }
};

// Why a text is not a CLDATA file of Kvadrix's, and where (line 0: the file as a whole).
class FormatError : public std::runtime_error {
public:
    FormatError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// A number of a record as it is read: its value and its text in the file.
struct NumberText {
    double value = 0;
    std::string_view text;
};

struct PointRecord {
    NumberText x, y, z;
    int line = 0;
    bool from = false;
    bool followsPoint = false;  // the record before it is a FROM/ or GOTO/ too
};

struct CircleRecord {
    NumberText centreX, centreY, z, radius;
    bool clockwise = false;
    int line = 0;
};

// Told every record of a file in order; the texts are valid during the call only.
class RecordSink {
public:
    virtual void tool(std::string_view name) = 0;
    virtual void feed() = 0;
    virtual void point(const PointRecord& point) = 0;
    virtual void circle(const CircleRecord& circle) = 0;
    virtual void finish() = 0;  // FINI: the file was read whole

protected:
    ~RecordSink() = default;
};

// Reads the text of a CLDATA file into `sink`; throws FormatError.
void readCldata(std::string_view text, RecordSink& sink);

// Reads a file ("-" is standard input) into `sink` line by line; throws
// FormatError, or std::runtime_error when the file cannot be read.
void readCldataFile(const std::string& path, RecordSink& sink);

// Every record of a text, kept; throws FormatError.
Cldata parseCldata(std::string_view text);

// A short, printable quotation of bytes for a message.
std::string quote(std::string_view bytes);

}  // namespace kvadrix::plot
