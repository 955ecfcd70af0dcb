#include "Dialogue.h"

#include <climits>
#include <cstring>

// Edition.h first: it opens this edition's namespace as inline before
// Conversion.h names both editions' namespaces.
#include "Edition.h"

#include "Console.h"
#include "Conversion.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "Platform.h"
#include "Texts.h"

namespace kvadrix {

namespace {

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Exit statuses. The earlier edition ends every failure with 1.
constexpr int kInputFailed = kLegacyEdition ? 1 : -1;
constexpr int kOutputFailed = kLegacyEdition ? 1 : -2;
constexpr int kConsoleFailed = kLegacyEdition ? 1 : -3;
constexpr int kArcRefused = kLegacyEdition ? 1 : -4;  // the file is written but must not be used

using namespace texts;

// The operator's console: standard output, encoded for its terminal.
Console console;

void say(const char* text) { kvadrix::say(console, text); }
// A name as the operator typed it; a Unicode console shows the name it opens.
void sayTyped(const std::string& name) {
    if (console.encoding == ConsoleEncoding::kUnicode) {
        say(platform::typedFileName(name).c_str());
    } else {
        kvadrix::sayBytes(console, name.c_str());
    }
}

void flushConsole() { std::fflush(console.stream); }

// A text of the catalogue with `name` (bytes as typed) where its %s is.
void sayNaming(const char* text, const std::string& name) {
    const char* mark = std::strstr(text, "%s");
    say(std::string(text, mark).c_str());
    sayTyped(name);
    say(mark + 2);
}

// Tells the operator why the run ends, and ends it with `status`.
int fail(const char* blank, const char* sentence, int status) {
    say(blank);
    say(sentence);
    say("\n");
    flushConsole();
    return status;
}

int failOutput(int status) {
    sayNaming(kOutputFailure, "");
    say("\n");
    flushConsole();
    return status;
}

}  // namespace

int AnswerReader::get() { return pendingCount_ > 0 ? pending_[--pendingCount_] : platform::readAnswerByte(input_); }

void AnswerReader::unget(int c) {
    if (c != EOF) pending_[pendingCount_++] = c;
}

void AnswerReader::skipSpace() {
    int c = get();
    while (isSpace(c)) c = get();
    unget(c);
}

std::string AnswerReader::readToken() {
    skipSpace();
    std::string token;
    for (int c = get(); c != EOF; c = get()) {
        if (isSpace(c)) {
            unget(c);
            break;
        }
        token += static_cast<char>(c);
    }
    return token;
}

int AnswerReader::readNumber(int fallback) {
    skipSpace();
    int c = get();
    int sign = 0;
    if (c == '+' || c == '-') {
        sign = c;
        c = get();
    }
    if (!isDigit(c)) {
        unget(c);
        if (sign != 0) unget(sign);
        return fallback;
    }
    long long value = 0;
    for (; isDigit(c); c = get()) {
        if (value <= INT_MAX) value = value * 10 + (c - '0');
    }
    unget(c);
    if (sign == '-') value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

namespace {

// Whether every text so far has reached standard output.
bool consoleWritten() { return std::fflush(console.stream) == 0 && !std::ferror(console.stream); }

int converse(std::FILE* answers) {
    console = consoleFor(stdout);
    AnswerReader reader(answers);

    // 1. The file name; the input is opened before anything else is asked.
    if constexpr (!kLegacyEdition) say(kBanner);
    say(kLegacyEdition ? kLegacyFilePrompt : kFilePrompt);
    flushConsole();
    std::string inputName = reader.readToken();
    std::FILE* input = openPartProgram(platform::typedFileName(inputName));
    if (input == nullptr) return fail(" ", kInputNotFound, kInputFailed);

    // 2. The output is created before the machine and the tool are asked
    // for, as a new file beside its name: an earlier file of that name stays
    // as it was until the conversion is complete.
    std::string resultName = outputName(inputName);
    OutputFile output;
    if (!output.create(platform::typedFileName(resultName), Writing::kBehind)) {
        std::fclose(input);
        return failOutput(kOutputFailed);
    }

    // 3. The machine number; an answer that is no number is the tool name.
    say(kMachinePrompt);
    flushConsole();
    int machineNumber = reader.readNumber(0);
    say(kToolPrompt);
    flushConsole();
    std::string tool = reader.readToken();

    // 4. The conversion. The output takes its name only when the input was
    // read to its end, the operator has seen the dialogue, and the file is
    // on the disk whole; otherwise it is discarded.
    ConversionJob job;
    job.input = input;
    job.output = output.stream();
    job.sink = output.sink();
    job.machineNumber = machineNumber;
    job.toolName = tool;
    job.warnings = &console;
    job.threads = platform::usableProcessors();
    ConversionOutcome outcome = convert(job);
    bool inputRead = !std::ferror(input);
    std::fclose(input);
    if (!inputRead) return fail(" ", kInputUnreadable, kInputFailed);
    if (!consoleWritten()) return kConsoleFailed;
    if (!output.commit()) return failOutput(kOutputFailed);

    // 5. The closing message, once the file is there, and the key.
    if constexpr (kLegacyEdition) {
        sayNaming(kWritten, " " + resultName + " ");
    } else {
        say("\n");
        sayNaming(kWritten, resultName);
    }
    say("\n");
    say(kAnyKey);
    flushConsole();
    int key = platform::waitForKey();
    if (outcome.refusedArcs > 0) return kArcRefused;
    return kLegacyEdition ? key : 0;
}

}  // namespace

// A dialogue whose texts never reached standard output (a full device, a
// closed pipe when SIGPIPE is ignored) did not tell the operator its result,
// so it does not end as done. The status tells the first of: the input
// failed, the output failed, the console failed, an arc was refused.
int runDialogue(std::FILE* answers) {
    int status = converse(answers);
    if (consoleWritten() || status == kInputFailed || status == kOutputFailed) return status;
    return kConsoleFailed;
}

}  // namespace kvadrix
