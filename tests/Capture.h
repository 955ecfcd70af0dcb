// Consoles and output files kept in memory, for tests of the core.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Console.h"

namespace kvadrix::test {

// A console whose text is kept in memory, as UTF-8.
class ConsoleCapture {
public:
    ConsoleCapture() {
        sink.stream = open_memstream(&buffer_, &size_);
        sink.encoding = ConsoleEncoding::kUtf8;
    }
    ~ConsoleCapture() {
        std::fclose(sink.stream);
        std::free(buffer_);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() {
        std::fflush(sink.stream);
        return std::string(buffer_, size_);
    }

    Console sink;

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
};

// Collects what a Decoder writes to its output file.
class OutputCapture {
public:
    OutputCapture() : stream(open_memstream(&buffer_, &size_)) {}
    ~OutputCapture() {
        std::fclose(stream);
        std::free(buffer_);
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string text() {
        std::fflush(stream);
        return std::string(buffer_, size_);
    }

    std::FILE* stream;

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kvadrix::test
