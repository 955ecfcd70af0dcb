// Runs one conversion in memory: the part program from a string, the CLDATA
// text and the console text back as strings.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Console.h"
#include "Decoder.h"

namespace kvadrix::test {

struct Conversion {
    std::string output;
    std::string console;
};

// Captures everything a block of code writes to the console.
class ConsoleCapture {
public:
    ConsoleCapture() : saved_(console) {
        console.stream = open_memstream(&buffer_, &size_);
        console.encoding = ConsoleEncoding::kUtf8;
    }
    ~ConsoleCapture() {
        std::fclose(console.stream);
        std::free(buffer_);
        console = saved_;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() {
        std::fflush(console.stream);
        return std::string(buffer_, size_);
    }

private:
    Console saved_;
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

inline Conversion convert(const std::string& program, int machine, const char* tool = "T1") {
    ConsoleCapture consoleText;
    OutputCapture output;
    std::FILE* input = std::tmpfile();
    std::fwrite(program.data(), 1, program.size(), input);
    std::rewind(input);
    Decoder decoder;
    decoder.inputFile = input;
    decoder.outputFile = output.stream;
    decoder.machineNumber = machine;
    std::strncpy(decoder.toolName, tool, kToolNameLimit);
    decoder.run();
    std::fclose(input);
    return {output.text(), consoleText.text()};
}

// The records of a CLDATA text between TOOLNO/ and FINI, one per line, without line ends.
inline std::string records(const std::string& cldata) {
    std::string body;
    std::size_t start = cldata.find("\r\n", cldata.find("TOOLNO/")) + 2;
    std::size_t end = cldata.rfind("      FINI");
    for (std::size_t at = start; at < end;) {
        std::size_t lineEnd = cldata.find("\r\n", at);
        body += cldata.substr(at, lineEnd - at) + "\n";
        at = lineEnd + 2;
    }
    return body;
}

}  // namespace kvadrix::test
