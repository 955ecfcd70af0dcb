// An output file that appears whole or not at all. The records go to a new
// hidden file beside the output name; only a complete, flushed and closed file
// is renamed onto the name. Until then an earlier file of that name stays as
// it was, and the name itself is never opened for writing: a link there is
// replaced, never followed.
//
// A name that is no place for a file (a terminal or another device node, a
// FIFO, a socket, /dev/stdout and its like) is written directly instead, and
// never replaced. No output ever replaces a file the run reads (keepClear).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"
#include "WriteBehind.h"

namespace kvadrix {

// Which file a name or a stream is: its device and inode.
using platform::FileIdentity;
std::optional<FileIdentity> fileIdentity(const std::string& name);  // the file a link leads to
std::optional<FileIdentity> streamIdentity(std::FILE* stream);

// Whether `output` names one of `inputs`: the same file, by any name or link.
bool namesAnyOf(const std::string& output, const std::vector<FileIdentity>& inputs);

// How the records reach the file: through the stream's own buffer, or
// written behind the conversion by a thread of the file's own.
enum class Writing { kInline, kBehind };

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // discards a file that was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file in the folder of `finalName`, with the mode
    // the umask leaves of 0666. Refuses, with errno set, a name that could
    // not be written as a file: a folder (EISDIR), an existing file the user
    // may not write (EACCES), a folder that takes no new file. Written
    // behind, the thread and its buffers are made here, before any record;
    // where no thread can be started the records are written inline.
    bool create(const std::string& finalName, Writing writing = Writing::kInline);

    // The files this output must never replace (the run's inputs): create
    // refuses a name that is one of them, and commit looks again, in the
    // folder it opened, right before the rename. Either fails with EEXIST.
    void keepClear(std::vector<FileIdentity> inputs) { keptClear_ = std::move(inputs); }

    // Written straight to a device, a FIFO or a standard stream: nothing to
    // rename, and nothing to take back once written.
    bool direct() const { return direct_; }

    // Where the records go when written inline: give it a buffer with
    // setvbuf before writing if the default one is too small. Null when they
    // are written behind: then sink() takes them.
    std::FILE* stream() const { return stream_; }
    ByteSink* sink() const { return behind_.get(); }

    // Flushes the records, has them on the disk, closes the file and puts
    // it in the place of the name. False, errno set, when anything of this
    // failed (a full disk, a file-size limit): the temporary file is removed
    // and an earlier file of the name stays as it was.
    bool commit();

    // Removes the temporary file; the name stays as it was.
    void discard();

private:
    int finishInline();
    int finishBehind();
    bool createDirect(const std::string& finalName);
    bool replacesKeptFile() const;

    std::FILE* stream_ = nullptr;
    std::unique_ptr<WriteBehind> behind_;  // the writer of stream_, when written behind
    int fd_ = -1;  // the temporary file's, while written behind
    std::string finalName_;
    std::string tempName_;
    int slot_ = -1;  // the pending-file slot that names the temporary file
    int folder_ = -1;  // the output's folder, where the name is looked at again before the rename
    bool direct_ = false;
    std::vector<FileIdentity> keptClear_;
};

// Installs, once per process, the handling of the events that end a program
// (on Linux SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGPIPE and the like;
// on Windows Ctrl+C, Ctrl+Break, closing the console): every pending
// temporary file is removed, a console lent to the key wait gets its
// settings back, then the event ends the program as it would have. Signals
// ignored at the start stay ignored. A file-size limit fails the write
// (EFBIG) like a full disk instead of killing the program.
void cleanUpOnEndingSignals();

}  // namespace kvadrix
