// Consoles and output files kept aside, for tests of the core: a temporary
// file that goes when it is closed, read back whole.
#pragma once

#include <cstdio>
#include <string>

#include "Console.h"

namespace kvadrix::test {

// Everything written to `stream` so far; the stream stays at its end.
inline std::string writtenTo(std::FILE* stream) {
    std::fflush(stream);
    long size = std::ftell(stream);
    std::string text(size > 0 ? std::size_t(size) : 0, '\0');
    std::rewind(stream);
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fseek(stream, 0, SEEK_END);
    return text;
}

// A console whose text is kept, as UTF-8.
class ConsoleCapture {
public:
    ConsoleCapture() {
        sink.stream = std::tmpfile();
        sink.encoding = ConsoleEncoding::kUtf8;
    }
    ~ConsoleCapture() { std::fclose(sink.stream); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() { return writtenTo(sink.stream); }

    Console sink;
};

// Collects what a Decoder writes to its output file.
class OutputCapture {
public:
    OutputCapture() : stream(std::tmpfile()) {}
    ~OutputCapture() { std::fclose(stream); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string text() { return writtenTo(stream); }

    std::FILE* stream;
};

}  // namespace kvadrix::test
