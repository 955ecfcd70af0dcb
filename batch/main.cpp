// kvadrix-batch: converts part programs named on the command line, several
// at once, each to the bytes the dialogue writes for it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Batch.h"
#include "CommandLine.h"
#include "Encoding.h"
#include "OutputFile.h"
#include "Platform.h"
#include "Texts.h"

namespace {

using namespace kvadrix::batch;
using namespace kvadrix;

constexpr char kProgram[] = "kvadrix-batch";

// Plain prose that no code checks against the parser: an option added to the table in
// parseCommandLine, or a changed exit status, has to be written here by hand as well.
constexpr char kHelp[] =
    "Использование: kvadrix-batch -m СТАНОК -t ИНСТРУМЕНТ [--legacy] [-o КАТАЛОГ]\n"
    "                             [-j ЗАДАЧИ] [-v] [--] ФАЙЛ...\n"
    "\n"
    "Переводит каждую управляющую программу ФАЙЛ в CLDATA, в тот самый файл, который\n"
    "пишет диалог, запущенный в каталоге ФАЙЛА, когда ему отвечают именем ФАЙЛА,\n"
    "СТАНКОМ и ИНСТРУМЕНТОМ: то же имя (ФАЙЛ_t.dat по правилу редакции), те же\n"
    "записи, файл записан целиком или не записан совсем.\n"
    "ФАЙЛ '-' - стандартный ввод; CLDATA тогда идет на стандартный вывод.\n"
    "\n"
    "Ключи:\n"
    "  -m, --machine СТАНОК     1 (ВФ11-М8), 2 (FCQV-83NC) или 3 (MA655A3)\n"
    "  -t, --tool ИНСТРУМЕНТ    имя инструмента для TOOLNO/ (одно слово, до 39)\n"
    "      --legacy             переводить прежней редакцией, kvadrix-legacy\n"
    "  -o, --output-dir КАТАЛОГ писать файлы в КАТАЛОГ, а не рядом с каждым ФАЙЛОМ\n"
    "  -j, --jobs ЗАДАЧИ        переводить ЗАДАЧИ файлов сразу (по умолчанию - по\n"
    "                           числу процессоров, доступных процессу)\n"
    "  -v, --verbose            называть каждый записанный файл\n"
    "  -h, --help               эта справка\n"
    "      --version            версия\n"
    "\n"
    "Сообщения идут на стандартный вывод ошибок в том порядке, в каком названы файлы:\n"
    "ФАЙЛ: текст - о файле, который не переведен, ФАЙЛ:СТРОКА: warning: - об\n"
    "окружности, не разбитой на четверти.\n"
    "\n"
    "Код возврата: 0 все файлы переведены; 1 в каком-то файле окружность не разбита\n"
    "на четверти (такой файл использовать нельзя); 2 неверная командная строка;\n"
    "3 какой-то файл не удалось прочитать или записать (остальные переведены).\n";

// A whole decimal integer.
bool parseInteger(const char* text, long long& value) {
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    // strtoll skips leading blanks, so the first character is tested too: " 5" is refused although
    // it parses. "12x" fails because the parse stops at the x, and a lone "-" because nothing is
    // consumed. A number beyond long long comes back as its limit and still passes, so callers
    // must check the range.
    return *end == '\0' && (text[0] == '+' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
}

// The same six characters end a token in the dialogue, so a name that contains one could never be
// given there as an answer.
bool hasSpace(const std::string& text) { return text.find_first_of(" \t\n\v\f\r") != std::string::npos; }

// The command line into `options`; -1 to go on, otherwise the exit status.
int parseCommandLine(int argc, char** argv, BatchOptions& options) {
    // Kept apart from toolName, which is empty both when -t is missing and when its value is
    // empty.
    bool haveTool = false;
    // Set before the line is read, so that -j replaces it. With 128 usable processors the default
    // is 64.
    options.jobs = static_cast<int>(std::min<unsigned>(kvadrix::platform::usableProcessors(), kMostJobs));
    // Follows the function's own convention: -1 to go on, anything else ends the run with that
    // status.
    auto take = [&](int key, const char* value) {
        if (key == 't') {
            options.toolName = value;
            if (hasSpace(options.toolName)) return usageError(kProgram, "имя инструмента - одно слово, без пробелов");
            haveTool = true;
        } else if (key == 'j') {
            long long jobs = 0;
            if (!parseInteger(value, jobs) || jobs < 1) {
                return usageError(kProgram, std::string("число задач - целое от 1, а не '") + value + "'");
            }
            // Capped while still a long long: 5000000000 becomes 64, where narrowing to int first
            // would change the number.
            options.jobs = static_cast<int>(std::min<long long>(jobs, kMostJobs));
        } else {
            // Reached by every key not tested above, which now means only 'v'; a new option needs
            // its own branch before this one.
            options.verbose = true;
        }
        return -1;
    };
    CompanionLine line{kProgram, kHelp, "output-dir",
                       {{"tool", true, 't'}, {"jobs", true, 'j'}, {"verbose", false, 'v'}}, take};
    SharedOptions shared;
    // The checks for missing arguments come after this return, so a line that already ended the
    // run is not also blamed for having no machine or tool.
    if (int status = readCompanionLine(line, argc, argv, shared, options.files); status >= 0) return status;
    options.machineNumber = shared.machine;
    options.legacyEdition = shared.legacy;
    options.outputDir = shared.output;
    if (shared.machine == 0) return usageError(kProgram, "не указан станок: -m 1, -m 2 или -m 3");
    if (!haveTool) return usageError(kProgram, "не указан инструмент: -t ИМЯ");
    if (options.files.empty()) return usageError(kProgram, "не указан ни один файл");
    for (const std::string& file : options.files) {
        // One empty name refuses the whole run, before any of the other files is converted.
        if (file.empty()) return usageError(kProgram, "пустое имя файла");
    }
    return -1;
}

// Every file would fail alike when -o names no folder that takes files, so
// it is said once.
bool outputDirUsable(const std::string& folder, kvadrix::ConsoleEncoding encoding) {
    const char* message = nullptr;
    // Existence is tested first, so that a missing folder is not reported as one without
    // permission.
    if (kvadrix::platform::kindOf(folder) != kvadrix::platform::FileKind::kFolder) {
        message = kvadrix::texts::kOutputDirMissing;
    } else if (!kvadrix::platform::mayWrite(folder)) {
        message = kvadrix::texts::kOutputDirNotPermitted;
    }
    if (message == nullptr) return true;
    kvadrix::Console console{stderr, encoding};
    // The name goes out as bytes, while the program's own texts pass through say, which encodes
    // them for the console.
    kvadrix::sayBytes(console, kvadrix::encoding::escapedName(folder).c_str());
    kvadrix::say(console, ": ");
    kvadrix::say(console, message);
    kvadrix::say(console, "\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    kvadrix::platform::Arguments arguments(argc, argv);
    BatchOptions options;
    int status = parseCommandLine(arguments.count(), arguments.values(), options);
    if (status >= 0) return status;

    MessageStream messages;
    messages.encoding = kvadrix::companionConsoleFor(stderr).encoding;
    messages.progress = kvadrix::platform::isConsole(stderr);

    Plan plan = planBatch(options, messages.encoding);
    // A single conflict stops everything here, while no output has been created yet.
    if (!plan.refusals.empty()) {
        writeMessages(messages, plan.refusals);
        return kExitUsage;
    }
    // Without -o each output has its own folder, and a bad one is reported for its file alone
    // during the conversion.
    if (!options.outputDir.empty() && !outputDirUsable(options.outputDir, messages.encoding)) return kExitFileFailed;

    // Standard input and output for a FILE of '-', with the dialogue's buffer size.
    static char inputBuffer[1 << 16], outputBuffer[1 << 18];
    // setvbuf has to precede the first read or write on a stream. The buffers are static because
    // stdout is still flushed after main returns.
    std::setvbuf(stdin, inputBuffer, _IOFBF, sizeof inputBuffer);
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    // Must come before runBatch, which creates the output files and starts the threads.
    kvadrix::cleanUpOnEndingSignals();
    return runBatch(options, plan.files, messages);
}
