// Runs one conversion in memory: the part program from a string, the CLDATA
// text and the console text back as strings.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Capture.h"
#include "Decoder.h"

namespace kvadrix::test {

struct Conversion {
    std::string output;
    std::string console;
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
    decoder.warnings = &consoleText.sink;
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
