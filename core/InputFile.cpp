/*
 * Opens a part program as an unbuffered stream, or reads one whole through such a stream or
 * standard input. Both functions save the first error and set errno last, because the closing
 * calls in between may change it.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvadrix {

std::FILE* openPartProgram(const std::string& name) {
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    int error = 0;
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
    }
    std::FILE* file = error == 0 ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        if (error == 0) error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    // Has to precede the first read on the stream.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool readWholeFile(const std::string& name, std::string& text) {
    bool standardInput = name == "-";
    std::FILE* file = standardInput ? stdin : openPartProgram(name);
    if (file == nullptr) return false;
    struct stat status;
    int error = 0;
    if (fstat(fileno(file), &status) == 0) {
        // Standard input did not pass through openPartProgram and may itself be a folder.
        if (S_ISDIR(status.st_mode)) error = EISDIR;
        // A file of known size is read into room made once.
        if (S_ISREG(status.st_mode)) text.reserve(text.size() + std::size_t(status.st_size));
    }
    char piece[1 << 16];
    std::size_t got;
    // Cleared so that a value found after a failed read comes from the reading; EIO stands in if
    // none was set.
    errno = 0;
    while (error == 0 && (got = std::fread(piece, 1, sizeof piece, file)) > 0) text.append(piece, got);
    if (error == 0 && std::ferror(file) != 0) error = errno != 0 ? errno : EIO;
    // Standard input belongs to the process and stays open.
    if (!standardInput) std::fclose(file);
    errno = error;
    return error == 0;
}

}  // namespace kvadrix
