#include "Dialogue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "Console.h"
#include "Decoder.h"
#include "Edition.h"
#include "Terminal.h"

namespace kvadrix {

namespace {

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Exit statuses. The earlier edition ends every failure with 1.
constexpr int kInputFailed = kLegacyEdition ? 1 : -1;
constexpr int kOutputFailed = kLegacyEdition ? 1 : -2;
constexpr int kConsoleFailed = kLegacyEdition ? 1 : -3;

constexpr char kBanner[] =
    "\tПрограмма - декодировщик (c) Kvadrix\n\n"
    " - переводит UP-программу стоек НЕЙРОН,NS-420,2U32 в траекторию движения\n"
    "   центра фрезы для просмотра и редактирования в системах 'TRIVEL','ZOREN32'.\n"
    " ===============================================\n"
    "1)- Программу нельзя использовать, если ОКРУЖНОСТИ  не разбиты на четверти \n\tв UP-программе!!!\n"
    "2)-В CLDATЕ окружности описываются как SURFACE.(3).В редакторе видны только \n"
    " точки аппроксимации окружности!!! т.е. GOTO/X,Y,Z )\n"
    " ===============================================\n\n";
constexpr char kFilePrompt[] = "\nВВЕДИТЕ ИМЯ ВХОДНОГО ФАЙЛА (максимум 80 символов):...\n";
constexpr char kLegacyFilePrompt[] = "\nВВЕДИТЕ ИМЯ ВХОДНОГО ФАЙЛА:\n";
constexpr char kInputNotFound[] = " Входной файл не найден!\n";
constexpr char kInputUnreadable[] = " Ошибка чтения входного файла!\n";
constexpr char kOutputFailure[] = "Не может записать выходной файл !\n";
constexpr char kMachinePrompt[] =
    "\nВведите номер станка ЧПУ:\n\n"
    "        ВФ11-М8   (НЕЙРОН) -   1\n"
    "        FCQV-83NC (NS-720) -   2\n"
    "        MA655A3   (2U-32)  -   3\n"
    "\t        Номер станка = ";
constexpr char kToolPrompt[] = "Введите имя инструмента:\n";
constexpr char kAnyKey[] = "Для продолжения нажмите любую клавишу!\n";

// The operator's console: standard output, encoded for its terminal.
Console console;

void say(const char* text) { kvadrix::say(console, text); }
void sayBytes(const char* bytes) { kvadrix::sayBytes(console, bytes); }

// The output stream's buffer: large, so that a long program leaves in few writes.
char outputBuffer[1 << 18];

// Opens the part program; a directory opens on Linux but is no part program.
std::FILE* openInput(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr) return nullptr;
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Whether `name` is the open file itself (a link to it): opening it for
// writing would empty the part program before it is read.
bool isSameFile(std::FILE* file, const std::string& name) {
    struct stat open, named;
    return fstat(fileno(file), &open) == 0 && stat(name.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Everything written must have reached the file: buffered writes succeed on
// a full disk, so the flush and the stream's error flag decide.
bool finishOutput(std::FILE* file) { return std::fflush(file) == 0 && !std::ferror(file); }

// An output that could not be written completely must not look like a
// result. Only a regular file is removed; a link or a device is left alone.
void removeOutput(const std::string& name) {
    struct stat status;
    if (lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) unlink(name.c_str());
}

void discardOutput(std::FILE* file, const std::string& name) {
    if (ftruncate(fileno(file), 0) != 0) {
        // A device such as /dev/full has nothing to empty.
    }
    std::fclose(file);
    removeOutput(name);
}

void flushConsole() { std::fflush(console.stream); }

// Tells the operator why the run ends, and ends it with `status`.
int fail(const char* message, int status) {
    say(message);
    flushConsole();
    return status;
}

}  // namespace

int AnswerReader::get() { return pendingCount_ > 0 ? pending_[--pendingCount_] : std::getc(input_); }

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

int converse(std::FILE* answers) {
    console.encoding = terminalIsUtf8() ? ConsoleEncoding::kUtf8 : ConsoleEncoding::kCodePage866;
    AnswerReader reader(answers);

    // 1. The file name; the input is opened before anything else is asked.
    if constexpr (!kLegacyEdition) say(kBanner);
    say(kLegacyEdition ? kLegacyFilePrompt : kFilePrompt);
    flushConsole();
    std::string inputName = reader.readToken();
    std::FILE* input = openInput(inputName);
    if (input == nullptr) return fail(kInputNotFound, kInputFailed);

    // 2. The output file exists before the machine and the tool are asked for.
    std::string resultName = outputName(inputName);
    std::FILE* output = isSameFile(input, resultName) ? nullptr : std::fopen(resultName.c_str(), "w");
    if (output == nullptr) {
        std::fclose(input);
        return fail(kOutputFailure, kOutputFailed);
    }
    std::setvbuf(output, outputBuffer, _IOFBF, sizeof outputBuffer);

    // 3. The machine number; an answer that is no number is the tool name.
    say(kMachinePrompt);
    flushConsole();
    int machineNumber = reader.readNumber(0);
    say(kToolPrompt);
    flushConsole();
    std::string tool = reader.readToken();

    // 4. The conversion, and the checks that it reached the disk whole.
    Decoder decoder;
    decoder.machineNumber = machineNumber;
    std::strncpy(decoder.toolName, tool.c_str(), kToolNameLimit);  // longer names are cut to 39
    decoder.inputFile = input;
    decoder.outputFile = output;
    decoder.warnings = &console;
    decoder.run();
    bool inputRead = !std::ferror(input);
    bool outputWritten = inputRead && finishOutput(output);
    if (!outputWritten) {
        std::fclose(input);
        discardOutput(output, resultName);
        return inputRead ? fail(kOutputFailure, kOutputFailed) : fail(kInputUnreadable, kInputFailed);
    }

    // 5. The closing message; the earlier edition wrote it before closing the files.
    if constexpr (kLegacyEdition) {
        say("Файл  ");
        sayBytes(resultName.c_str());
        say("  записан на диск!\n");
        say(kAnyKey);
        flushConsole();
        std::fclose(input);
        std::fclose(output);
        return waitForKey();
    }
    std::fclose(input);
    if (std::fclose(output) != 0) {
        removeOutput(resultName);
        return fail(kOutputFailure, kOutputFailed);
    }
    say("\nФайл ");
    sayBytes(resultName.c_str());
    say(" записан на диск!\n");
    say(kAnyKey);
    flushConsole();
    waitForKey();
    return 0;
}

}  // namespace

// A dialogue whose texts never reached standard output (a full device, a
// closed pipe when SIGPIPE is ignored) did not tell the operator its result,
// so it does not end as done; a failed input or output keeps its own status.
int runDialogue(std::FILE* answers) {
    int status = converse(answers);
    bool consoleWritten = std::fflush(console.stream) == 0 && !std::ferror(console.stream);
    if (consoleWritten || status == kInputFailed || status == kOutputFailed) return status;
    return kConsoleFailed;
}

}  // namespace kvadrix
