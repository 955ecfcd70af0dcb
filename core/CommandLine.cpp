/*
 * Parses the companion programs' command lines with getopt_long and turns every outcome into an
 * exit status or -1 to go on. readCompanionLine merges the shared options with a program's own
 * ones, stores the former in the caller's struct and passes the latter to the program's callback.
 * Errors are said on standard error before their status is returned, so a caller only has to exit
 * with it. Parsing runs on getopt's global state, so it must not run on two threads at once.
 */
#include "CommandLine.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Console.h"
#include "Platform.h"

namespace kvadrix {

namespace {

constexpr char kLicence[] =
    "Copyright (c) 2026 The Kvadrix developers\n"
    "Лицензия MIT: программу можно свободно использовать, изменять и распространять;\n"
    "она поставляется без каких-либо гарантий.\n";

// The flush comes first because buffered text may fail only when it is pushed out; ferror then
// catches writes that failed earlier.
int printed(std::FILE* stream) { return std::fflush(stream) == 0 && !std::ferror(stream) ? kExitClean : kExitFileFailed; }

}  // namespace

int usageError(const char* program, const std::string& text) {
    Console err = companionConsoleFor(stderr);
    std::string message = std::string(program) + ": " + text + "\nСправка: " + program + " --help\n";
    say(err, message.c_str());
    return kExitUsage;
}

int optionError(const char* program, int returned, char** argv) {
    // After an unknown long option or a missing value, optind is already past the argument, so the
    // one before it is named.
    std::string option = argv[optind - 1];
    if (returned == ':') return usageError(program, "ключу " + option + " нужно значение");
    // A short option among others (-vx) is named by itself.
    if (optopt != 0) option = std::string("-") + static_cast<char>(optopt);
    return usageError(program, "неизвестный ключ " + option);
}

int finishStandardOutput(const char* program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitClean;
    // An errno of 0 would read as success, so a failure without a cause is reported as EIO.
    std::string why = failureText(errno != 0 ? errno : EIO);
    say(companionConsoleFor(stderr), (std::string(program) + ": стандартный вывод: не удалось записать: " + why + "\n").c_str());
    return kExitFileFailed;
}

int printHelp(const char* help) {
    say(companionConsoleFor(stdout), help);
    return printed(stdout);
}

int printVersion(const char* program) {
    Console out = companionConsoleFor(stdout);
    say(out, (std::string(program) + " " + KVADRIX_VERSION + "\n").c_str());
    say(out, kLicence);
    return printed(stdout);
}

int readCompanionLine(const CompanionLine& line, int argc, char** argv, SharedOptions& shared,
                      std::vector<std::string>& operands) {
    // These values lie far above the letters and the 256 where long-only keys begin, so the switch
    // can tell them apart.
    enum { kLegacy = 1 << 20, kVersion };
    std::vector<option> longOptions = {
        {"machine", required_argument, nullptr, 'm'}, {line.outputName, required_argument, nullptr, 'o'},
        {"legacy", no_argument, nullptr, kLegacy},    {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
    };
    // The leading colon makes a missing value come back as ':' instead of '?', which optionError
    // relies on.
    std::string shortOptions = ":m:o:h";
    for (const OwnOption& own : line.options) {
        longOptions.push_back({own.name, own.takesValue ? required_argument : no_argument, nullptr, own.key});
        // Key 'x' with a value adds "x:"; key 256 adds nothing and stays long only.
        if (own.key < 256) shortOptions += std::string(1, char(own.key)) + (own.takesValue ? ":" : "");
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // Silences getopt's own messages, as optionError words them.
    opterr = 0;
    optind = 1;
    for (int found; (found = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
        switch (found) {
            case 'm':
                if (!readMachine(line.program, optarg, shared.machine)) return kExitUsage;
                break;
            case 'o':
                if (shared.outputGiven) return usageError(line.program, "ключ -o назван дважды");
                if (*optarg == '\0') return usageError(line.program, "пустое имя в ключе -o");
                shared.output = optarg;
                shared.outputGiven = true;
                break;
            case kLegacy: shared.legacy = true; break;
            case 'h': return printHelp(line.help);
            case kVersion: return printVersion(line.program);
            case ':':
            case '?': return optionError(line.program, found, argv);
            default:
                // A status of 0 also ends parsing; only a negative one continues.
                if (int status = line.take(found, optarg); status >= 0) return status;
        }
    }
    for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);
    return -1;
}

bool readMachine(const char* program, const char* text, int& machine) {
    // The whole text is compared, so "01", "2x" and an empty value are refused and `machine` keeps
    // its value.
    if (std::strcmp(text, "1") == 0 || std::strcmp(text, "2") == 0 || std::strcmp(text, "3") == 0) {
        machine = text[0] - '0';
        return true;
    }
    usageError(program, std::string("номер станка - 1, 2 или 3, а не '") + text + "'");
    return false;
}

std::string failureText(int error) {
    // Asked first because the platform layer decides which errors mean a full disk; the switch has
    // no case for ENOSPC.
    if (platform::isDiskFull(error)) return "нет места на диске";
    switch (error) {
        case ENOENT: return "нет такого файла";
        case EACCES:
        case EPERM: return "нет доступа";
        case EISDIR: return "это каталог";
        case EBUSY: return "файл занят другой программой";
        case EFBIG: return "файл слишком велик";
        case EROFS: return "файловая система только для чтения";
        case ENOMEM: return "не хватает памяти";
        case EIO: return "ошибка ввода-вывода";
        case ENAMETOOLONG: return "слишком длинное имя";
        case ENOTDIR: return "часть пути - не каталог";
        case EINVAL: return "недопустимое имя";
        case EMFILE: return "открыто слишком много файлов";
        case EPIPE: return "канал закрыт";
        default: return std::strerror(error);
    }
}

}  // namespace kvadrix
