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

int printed(std::FILE* stream) { return std::fflush(stream) == 0 && !std::ferror(stream) ? kExitClean : kExitFileFailed; }

}  // namespace

int usageError(const char* program, const std::string& text) {
    Console err = companionConsoleFor(stderr);
    std::string message = std::string(program) + ": " + text + "\nСправка: " + program + " --help\n";
    say(err, message.c_str());
    return kExitUsage;
}

int optionError(const char* program, int returned, char** argv) {
    std::string option = argv[optind - 1];
    if (returned == ':') return usageError(program, "ключу " + option + " нужно значение");
    // A short option among others (-vx) is named by itself.
    if (optopt != 0) option = std::string("-") + static_cast<char>(optopt);
    return usageError(program, "неизвестный ключ " + option);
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

bool readMachine(const char* program, const char* text, int& machine) {
    if (std::strcmp(text, "1") == 0 || std::strcmp(text, "2") == 0 || std::strcmp(text, "3") == 0) {
        machine = text[0] - '0';
        return true;
    }
    usageError(program, std::string("номер станка - 1, 2 или 3, а не '") + text + "'");
    return false;
}

std::string failureText(int error) {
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
        default: return std::strerror(error);
    }
}

}  // namespace kvadrix
