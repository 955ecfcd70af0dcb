/*
 * Opens a named file or standard input and reads it to its end in blocks of up to 64 KiB, under a
 * size limit. readWholeFile opens through openPartProgram but takes "-" as the process's stdin,
 * which it leaves open. Both report failure by their result and leave the reason in errno.
 */
#include "InputFile.h"

#include <cerrno>

#include "Platform.h"

namespace kvadrix {

std::FILE* openPartProgram(const std::string& name) {
    std::FILE* file = platform::openForReading(name);
    if (file == nullptr) return nullptr;
    if (platform::kindOf(file) == platform::FileKind::kFolder) {
        std::fclose(file);
        // Set after fclose, which may change errno itself.
        errno = EISDIR;
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool readWholeFile(const std::string& name, std::string& text, std::size_t limit) {
    bool standardInput = name == "-";
    std::FILE* file = standardInput ? stdin : openPartProgram(name);
    if (file == nullptr) return false;
    int error = 0;
    if (platform::kindOf(file) == platform::FileKind::kFolder) error = EISDIR;
    // A file of known size is read into room made once.
    if (std::optional<std::uint64_t> size = platform::regularFileSize(file); size && error == 0) {
        if (*size > limit) error = EFBIG;
        else text.reserve(text.size() + std::size_t(*size));
    }
    char piece[1 << 16];
    std::size_t got, read = 0;
    errno = 0;
    while (error == 0 && (got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        read += got;
        if (read > limit) {
            error = EFBIG;
            break;
        }
        text.append(piece, got);
    }
    if (error == 0 && std::ferror(file) != 0) error = errno != 0 ? errno : EIO;
    if (!standardInput) std::fclose(file);
    // Comes last, since fclose may overwrite errno; what was read before a failure stays in
    // `text`.
    errno = error;
    return error == 0;
}

}  // namespace kvadrix
