// The platform seam on Windows (7 and later). Names arrive as UTF-8 and are
// opened by their wide form, with the \\?\ prefix where a path is long; every
// file is binary; a console gets its text through the Unicode console calls.
#define _CRT_RAND_S  // rand_s, from the system's random number generator
#include "Platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <mutex>

#include "Encoding.h"

namespace kvadrix::platform {

namespace {

// The standard streams carry bytes, as on Linux: no CR is added before a
// line feed of the CLDATA records or of the console texts in a pipe.
const bool standardStreamsBinary = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

// A path this long or longer, as the system completes it from the current
// folder, is opened with the \\?\ prefix, which lifts the 260-character limit.
constexpr std::size_t kLongPath = 240;

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), length);
    return text;
}

std::string narrow(const wchar_t* text, std::size_t size) {
    if (size == 0) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(size), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// The wide name to open `name` by: long paths, a short name in a deep
// folder included, made absolute behind \\?\.
std::wstring systemName(const std::string& name) {
    std::wstring text = wide(name);
    if (text.empty() || text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return text;
    DWORD length = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (length < kLongPath) return text;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(text.c_str(), length, full.data(), nullptr);
    full.resize(length);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// errno for the last Windows error.
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    default: return EIO;
    }
}

int failWithLastError() {
    errno = errnoOf(GetLastError());
    return -1;
}

// CON, NUL, AUX, PRN, COM1 to COM9, LPT1 to LPT9 (an extension after them
// changes nothing), CONIN$, CONOUT$ and the \\.\ names: devices in any folder.
bool isDeviceName(const std::string& name) {
    if (name.starts_with("\\\\.\\")) return true;
    std::size_t base = name.find_last_of("/\\:");
    std::string stem = name.substr(base == std::string::npos ? 0 : base + 1);
    stem = stem.substr(0, stem.find('.'));
    while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
    for (char& c : stem) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (stem == "CON" || stem == "NUL" || stem == "AUX" || stem == "PRN" || stem == "CONIN$" || stem == "CONOUT$") {
        return true;
    }
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }
HANDLE handleOf(std::FILE* stream) { return handleOf(_fileno(stream)); }

std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &information)) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

// A stream on `handle`, which it then owns; null with errno set.
std::FILE* streamOfHandle(HANDLE handle, int flags, const char* mode) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) {
        int error = errno;
        _close(fd);
        errno = error;
    }
    return stream;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// --- files by name

FileKind kindOf(const std::string& name, bool followLinks) {
    if (isDeviceName(name)) return FileKind::kDevice;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(systemName(name).c_str(), GetFileExInfoStandard, &data)) return FileKind::kMissing;
    if (!followLinks && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::kLink;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kFolder;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::kDevice;
    return FileKind::kRegular;
}

FileKind kindOf(std::FILE* stream) {
    HANDLE handle = stream == nullptr ? INVALID_HANDLE_VALUE : handleOf(stream);
    if (handle == INVALID_HANDLE_VALUE) return FileKind::kMissing;
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return FileKind::kDevice;
    BY_HANDLE_FILE_INFORMATION information;
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)) return FileKind::kOther;
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kFolder : FileKind::kRegular;
}

std::optional<std::uint64_t> regularFileSize(std::FILE* stream) {
    LARGE_INTEGER size;
    if (kindOf(stream) != FileKind::kRegular || !GetFileSizeEx(handleOf(stream), &size)) return std::nullopt;
    return std::uint64_t(size.QuadPart);
}

std::optional<FileIdentity> identityOf(const std::string& name) {
    if (isDeviceName(name)) return std::nullopt;
    HANDLE handle = CreateFileW(systemName(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = identityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> identityOf(std::FILE* stream) {
    if (stream == nullptr) return std::nullopt;
    return identityOfHandle(handleOf(stream));
}

// Windows gives a folder's read-only mark no meaning for its files.
bool mayWrite(const std::string& name) {
    DWORD attributes = GetFileAttributesW(systemName(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failWithLastError() == 0;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    errno = EACCES;
    return false;
}

std::FILE* openForReading(const std::string& name) {
    if (kindOf(name) == FileKind::kFolder) {
        errno = EISDIR;
        return nullptr;
    }
    HANDLE handle = CreateFileW(systemName(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return nullptr;
    }
    return streamOfHandle(handle, _O_RDONLY, "rb");
}

std::FILE* openDevice(const std::string& name) {
    HANDLE handle = CreateFileW(systemName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return nullptr;
    }
    return streamOfHandle(handle, _O_WRONLY, "wb");
}

// --- a temporary file beside the output

namespace {

std::size_t folderEnd(const std::string& name) {
    std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos) return separator;
    return name.size() >= 2 && name[1] == ':' ? 1 : std::string::npos;
}

}  // namespace

std::string folderOf(const std::string& name) {
    std::size_t end = folderEnd(name);
    if (end == std::string::npos) return ".";
    if (name[end] == ':' || end == 0 || (end == 2 && name[1] == ':')) return name.substr(0, end + 1);
    return name.substr(0, end);
}

std::string baseNameOf(const std::string& name) {
    std::size_t end = folderEnd(name);
    return end == std::string::npos ? name : name.substr(end + 1);
}

std::string inFolder(const std::string& folder, const std::string& base) {
    if (folder.empty()) return base;
    char last = folder.back();
    return last == '/' || last == '\\' || last == ':' ? folder + base : folder + "/" + base;  // Windows takes '/' too
}

std::uint32_t randomNumber() {
    unsigned random = 0;
    if (rand_s(&random) != 0) random = GetTickCount() ^ GetCurrentProcessId() << 16;
    return random;
}

// The file is opened for deletion and marked to go at its last close: a
// program that ends in any way, killed included, leaves none behind.
// keepWhenClosed takes the mark back before the replace.
int createExclusive(const std::string& name) {
    HANDLE handle = CreateFileW(systemName(name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failWithLastError();
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        unsigned piece = size > (1u << 30) ? 1u << 30 : unsigned(size);
        int written = _write(fd, data, piece);
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// A console or a pipe takes no flush to the disk.
bool syncToDisk(int fd) {
    HANDLE handle = handleOf(fd);
    if (GetFileType(handle) != FILE_TYPE_DISK || FlushFileBuffers(handle)) return true;
    return failWithLastError() == 0;
}

bool keepWhenClosed(int fd) {
    FILE_DISPOSITION_INFO disposition = {FALSE};
    if (SetFileInformationByHandle(handleOf(fd), FileDispositionInfo, &disposition, sizeof disposition)) return true;
    return failWithLastError() == 0;
}

bool closeFile(int fd) { return _close(fd) == 0; }

std::FILE* streamOf(int fd) { return _fdopen(fd, "wb"); }

int descriptorOf(std::FILE* stream) { return _fileno(stream); }

// A writable output that cannot be replaced is held open by another
// program: Windows says "access denied" for that too.
bool replaceFile(const std::string& temporary, const std::string& name) {
    if (MoveFileExW(systemName(temporary).c_str(), systemName(name).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(systemName(name).c_str());
    bool writable = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    errno = error == ERROR_ACCESS_DENIED && writable ? EBUSY : errnoOf(error);
    return false;
}

bool isDiskFull(int error) { return error == ENOSPC; }

// Called from the console event's own thread, where memory may be had.
void removeFile(const char* name) { DeleteFileW(systemName(name).c_str()); }

// The name is looked at again by its path: Windows keeps a folder in use
// from being renamed, so the path still leads to the folder of the create.
int openFolder(const std::string&) { return 0; }

void closeFolder(int) {}

std::optional<FileIdentity> identityInFolder(int, const std::string& name) { return identityOf(name); }

// --- the events that end a program

namespace {

std::atomic<void (*)()> cleanUpAction{nullptr};

// The console input the key wait has switched to raw keys, and its mode before.
std::atomic<HANDLE> lentConsole{nullptr};
std::atomic<DWORD> lentMode{0};

void giveBackLentConsole() {
    if (HANDLE console = lentConsole.exchange(nullptr)) SetConsoleMode(console, lentMode.load());
}

// Ctrl+C, Ctrl+Break, the console window closed, logging off, shutting
// down: the temporary files go, then the system's own handler ends the
// program with the status it gives such an end.
BOOL WINAPI endProgram(DWORD) {
    if (void (*cleanUp)() = cleanUpAction.exchange(nullptr)) cleanUp();
    giveBackLentConsole();
    return FALSE;
}

}  // namespace

void onEndingEvents(void (*cleanUp)()) {
    static std::once_flag installed;
    std::call_once(installed, [cleanUp] {
        cleanUpAction.store(cleanUp);
        SetConsoleCtrlHandler(endProgram, TRUE);
    });
}

// The console's events come in a thread of their own, which waits for a file
// being created: nothing to hold here.
EndingEventsHeld::EndingEventsHeld(Which) {}
EndingEventsHeld::~EndingEventsHeld() {}

// --- the console

bool isConsole(std::FILE* stream) {
    DWORD mode;
    return GetConsoleMode(handleOf(stream), &mode) != 0;
}

bool takesUnicodeText(std::FILE* stream) { return isConsole(stream); }

// In pieces through a fixed buffer, each ending before a character's first
// byte: a refused arc's warning comes during a conversion, which allocates
// nothing.
bool writeConsoleText(std::FILE* stream, std::string_view utf8) {
    std::fflush(stream);
    HANDLE console = handleOf(stream);
    constexpr std::size_t kPiece = 1024;
    wchar_t text[kPiece];
    while (!utf8.empty()) {
        std::size_t size = std::min(utf8.size(), kPiece);
        while (size < utf8.size() && size > 1 && (static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80) --size;
        int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(size), text, int(kPiece));
        utf8.remove_prefix(size);
        for (int at = 0; at < length;) {
            DWORD written = 0;
            if (!WriteConsoleW(console, text + at, DWORD(length - at), &written, nullptr) || written == 0) return false;
            at += int(written);
        }
    }
    return true;
}

namespace {

// A line typed at the console, as code page 866 bytes, handed out a byte at a time.
struct TypedLine {
    std::string bytes;
    std::size_t next = 0;
    bool ended = false;
};

bool readConsoleLine(HANDLE console, TypedLine& line) {
    wchar_t typed[1024];
    DWORD got = 0;
    if (!ReadConsoleW(console, typed, DWORD(std::size(typed)), &got, nullptr) || got == 0) return false;
    // Ctrl+Z at the start of a line ends the answers, as at a Windows prompt.
    if (typed[0] == 0x1A) return false;
    line.bytes.clear();
    line.next = 0;
    for (DWORD k = 0; k < got; ++k) line.bytes += char(encoding::toCodePage866(typed[k]));
    return true;
}

}  // namespace

int readAnswerByte(std::FILE* answers) {
    if (!isConsole(answers)) return std::getc(answers);
    static TypedLine line;
    if (line.next == line.bytes.size() && (line.ended || !readConsoleLine(handleOf(answers), line))) {
        line.ended = true;
        return EOF;
    }
    return static_cast<unsigned char>(line.bytes[line.next++]);
}

std::string typedFileName(const std::string& typed) {
    std::string utf8;
    for (char c : typed) encoding::appendUtf8(utf8, encoding::fromCodePage866(static_cast<unsigned char>(c)));
    return utf8;
}

namespace {

bool isModifierKey(WORD key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_NUMLOCK ||
           key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

// The first byte the key gives: its character (a letter beyond ASCII as code
// page 866), Escape for a key without one (an arrow key sends an escape
// sequence on a terminal).
int keyByte(const KEY_EVENT_RECORD& key) {
    wchar_t character = key.uChar.UnicodeChar;
    if (character == 0) return 27;
    return character < 0x80 ? int(character) : encoding::toCodePage866(character);
}

}  // namespace

int waitForKey() {
    if (!isConsole(stdout)) return 0;
    HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return 0;
    DWORD saved = 0;
    int key = 0;
    if (GetConsoleMode(console, &saved)) {
        lentMode.store(saved);
        lentConsole.store(console);
        // One key as typed: no line editing, no echo, and Ctrl+C arrives as a key.
        SetConsoleMode(console, 0);
        FlushConsoleInputBuffer(console);  // what was typed during the conversion does not count
        while (key == 0) {
            INPUT_RECORD record;
            DWORD got = 0;
            if (!ReadConsoleInputW(console, &record, 1, &got) || got == 0) break;
            if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
            if (isModifierKey(record.Event.KeyEvent.wVirtualKeyCode)) continue;
            key = keyByte(record.Event.KeyEvent);
        }
        giveBackLentConsole();
    }
    CloseHandle(console);
    return key;
}

// Files and pipes get UTF-8 from the companions, a console its Unicode text.
std::string localeCodeSet() { return "UTF-8"; }

// --- settings

namespace {

// The value of an environment variable as UTF-8; empty when it is unset.
std::string environmentValue(const wchar_t* variable) {
    DWORD length = GetEnvironmentVariableW(variable, nullptr, 0);
    if (length == 0) return {};
    std::wstring value(length, L'\0');
    length = GetEnvironmentVariableW(variable, value.data(), length);
    return narrow(value.data(), length);
}

}  // namespace

std::vector<std::string> configurationFolders() {
    std::vector<std::string> folders;
    for (const wchar_t* variable : {L"APPDATA", L"PROGRAMDATA"}) {
        std::string folder = environmentValue(variable);
        if (!folder.empty()) folders.push_back(folder);
    }
    return folders;
}

// --- the process

unsigned usableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return unsigned(std::popcount(std::uint64_t(process)));
    }
    SYSTEM_INFO information;
    GetSystemInfo(&information);
    return information.dwNumberOfProcessors > 0 ? unsigned(information.dwNumberOfProcessors) : 1;
}

Arguments::Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** values = CommandLineToArgvW(GetCommandLineW(), &count);
    if (values == nullptr) {
        for (int i = 0; i < argc; ++i) texts_.emplace_back(argv[i]);
    } else {
        for (int i = 0; i < count; ++i) texts_.push_back(narrow(values[i], std::wcslen(values[i])));
        LocalFree(values);
    }
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

int nextByte(std::FILE* stream) { return _getc_nolock(stream); }

std::size_t writePieceLimit(std::FILE*) { return SIZE_MAX; }

}  // namespace kvadrix::platform
