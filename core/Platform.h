// What differs between Linux and Windows, in one small interface: files by
// name and their identity, a temporary file and its replacing of the output,
// a console or a device or a pipe, console text, the key wait, the events
// that end a program, the locale's code set, the folders of settings and the
// processor count.
// PlatformPosix.cpp and PlatformWindows.cpp implement it; nothing else in
// the programs asks which system it runs on.
//
// Names are bytes: on Linux as given, on Windows UTF-8 (the seam turns them
// into the system's wide names, long paths included). Every file is opened
// in binary mode, so the output is the same file everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvadrix::platform {

// --- files by name

// Which file a name or a stream is: its device (volume) and inode (file index).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class FileKind {
    kMissing,  // nothing of that name (or it could not be looked at)
    kRegular,
    kFolder,
    kLink,     // a link itself, looked at without following it
    kDevice,   // no place for a file: a device, a FIFO, a socket, a standard stream, Windows' NUL or CON
    kOther,
};

// What `name` is, a link followed; `followLinks` false looks at a link itself
// (kLink) and never at what it leads to.
FileKind kindOf(const std::string& name, bool followLinks = true);
FileKind kindOf(std::FILE* stream);
// The size of a regular file open as `stream`; nothing for anything else.
std::optional<std::uint64_t> regularFileSize(std::FILE* stream);

// The file a name leads to (a standard stream's name: that stream's file).
std::optional<FileIdentity> identityOf(const std::string& name);
std::optional<FileIdentity> identityOf(std::FILE* stream);

// Whether the user may write the existing file `name`; errno set when not.
bool mayWrite(const std::string& name);

// Opens `name` for reading, binary and not inherited by child processes.
// Null, errno set, when it cannot be opened.
std::FILE* openForReading(const std::string& name);

// A name that is no place for a file (kDevice) opened for writing in place:
// a device, a FIFO, a standard stream. Null, errno set, when it cannot be.
std::FILE* openDevice(const std::string& name);

// --- a temporary file beside the output

// The folder part of `name` ("." for none) and the rest.
std::string folderOf(const std::string& name);
std::string baseNameOf(const std::string& name);

// `base` in `folder` ("" for the current one), with a '/' between them
// where `folder` does not end in a separator.
std::string inFolder(const std::string& folder, const std::string& base);

// A number for a temporary file's name, different from run to run.
std::uint32_t randomNumber();

// Creates `name`, which must not exist, for writing (mode 0666 less the
// umask); a link there is not followed. A file descriptor, or -1 with errno
// set (EEXIST: the name is taken). The file can be removed while it is open,
// so an ending event removes it at once.
int createExclusive(const std::string& name);
// Writes all of `data` to `fd`; false, errno set, when a write failed.
bool writeAll(int fd, const char* data, std::size_t size);
// Has what was written to `fd` on the disk. False, errno set, on failure.
bool syncToDisk(int fd);
// Until this is called, a file of createExclusive goes when it is closed or
// when the program ends, however it ends (where the system can do that:
// Windows); afterwards it stays. False, errno set, on failure.
bool keepWhenClosed(int fd);
bool closeFile(int fd);
// Wraps `fd` in a stream for writing ("wb"); the stream then owns it.
std::FILE* streamOf(int fd);
int descriptorOf(std::FILE* stream);

// Puts `temporary` in the place of `name`, whatever `name` held (an earlier
// file, a link), in one step and written through to the disk. False, errno
// set (EACCES, EBUSY: the output is held open by another program).
bool replaceFile(const std::string& temporary, const std::string& name);
// Whether an errno says the disk is full or the user's quota is used up.
bool isDiskFull(int error);
// Removes a file; safe to call from an ending event's handler.
void removeFile(const char* name);

// The output's folder, held open so that a name can be looked at in that
// same folder right before the replace; -1 when it cannot be opened.
int openFolder(const std::string& folder);
void closeFolder(int folder);
// The identity of `name` as the folder opened by openFolder holds it now.
std::optional<FileIdentity> identityInFolder(int folder, const std::string& name);

// --- the events that end a program (Linux: signals; Windows: Ctrl+C,
// Ctrl+Break, closing the console window, logging off, shutting down)

// Installs, once, `cleanUp` as what runs first when such an event ends the
// program; the program then ends as the event would have ended it. A file
// size limit is made to fail the write instead of ending the program.
// `cleanUp` runs in a signal handler or in a thread of its own: it may only
// use atomics and removeFile.
void onEndingEvents(void (*cleanUp)());

// While one of these lives, this thread takes no ending event (all events,
// for a thread that should never take one).
class EndingEventsHeld {
public:
    enum Which { kEnding, kAll };
    explicit EndingEventsHeld(Which which = kEnding);
    ~EndingEventsHeld();
    EndingEventsHeld(const EndingEventsHeld&) = delete;
    EndingEventsHeld& operator=(const EndingEventsHeld&) = delete;

private:
    alignas(8) unsigned char saved_[128];
};

// --- the console

// Whether the stream is an interactive console (a terminal).
bool isConsole(std::FILE* stream);
// Whether console text for `stream` goes through the system's Unicode
// console calls (a Windows console): then writeConsoleText writes it.
bool takesUnicodeText(std::FILE* stream);
// Writes UTF-8 text to such a console; false when it could not.
bool writeConsoleText(std::FILE* stream, std::string_view utf8);
// One byte of the operator's answers: from a Unicode console, the line typed
// as code page 866 bytes (the bytes a code page 866 console gives); from
// anything else, the stream's own bytes. EOF at the end.
int readAnswerByte(std::FILE* answers);
// The name of a file as the dialogue's operator typed it (code page 866
// bytes on Windows, the terminal's bytes on Linux), as a name to open.
std::string typedFileName(const std::string& typed);

// Waits for one key at the console, without echo and without Enter, and
// returns its first byte (Enter 13); the rest of a key that sends several
// bytes is dropped, and what was typed before the wait does not count. The
// console's settings are put back afterwards, and by an ending event
// meanwhile. Returns 0 at once without a console to wait at (standard output
// not a console, a background job).
int waitForKey();

// The code set of the user's locale ("UTF-8", "CP866"...), empty when unknown.
std::string localeCodeSet();

// --- settings

// The folders settings are looked for in, the user's first, then the
// system's: on Linux $XDG_CONFIG_HOME (~/.config when it is unset or not an
// absolute name), the etc folder of the prefix the programs were built for
// when that is not /etc, then /etc; on Windows %APPDATA%, then
// %PROGRAMDATA%. A folder whose variable is unset is left out.
std::vector<std::string> configurationFolders();

// --- the process

// How many processors this process may run on (at least 1).
unsigned usableProcessors();

// The command line as UTF-8 (Windows reads it as Unicode), for getopt_long.
class Arguments {
public:
    Arguments(int argc, char** argv);
    int count() const { return int(pointers_.size()) - 1; }
    char** values() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// The next byte of a stream only this thread reads, without taking its lock.
int nextByte(std::FILE* stream);

// How far `write` into a stream may go at once (glibc mishandles a failed
// write of a piece larger than the stream's buffer).
std::size_t writePieceLimit(std::FILE* stream);

}  // namespace kvadrix::platform
