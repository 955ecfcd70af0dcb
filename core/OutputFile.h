// An output file that appears whole or not at all. The records go to a new
// hidden file beside the output name; only a complete, flushed and closed file
// is renamed onto the name. Until then an earlier file of that name stays as
// it was, and the name itself is never opened for writing: a link there is
// replaced, never followed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "WriteBehind.h"

namespace kvadrix {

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

    // Where the records go. Written inline, give it a buffer with setvbuf
    // before writing if the default one is too small; written behind, it
    // needs none.
    std::FILE* stream() const { return stream_; }

    // Flushes the records, has them on the disk (fsync), closes the file and
    // renames it onto the name. False, errno set, when anything of this
    // failed (a full disk, a file-size limit): the temporary file is removed
    // and an earlier file of the name stays as it was.
    bool commit();

    // Removes the temporary file; the name stays as it was.
    void discard();

private:
    int finishInline();
    int finishBehind();

    std::FILE* stream_ = nullptr;
    std::unique_ptr<WriteBehind> behind_;  // the writer of stream_, when written behind
    int fd_ = -1;
    std::string finalName_;
    std::string tempName_;
    int slot_ = -1;  // the pending-file slot that names the temporary file
};

// Installs, once per process, the handling of the signals that end a program
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGPIPE and the like): every
// pending temporary file is removed and the action set by onEndingSignal is
// done, then the signal ends the program as it would have. Signals ignored
// at the start stay ignored.
// SIGXFSZ is ignored, so a file-size limit fails the write (EFBIG) like a
// full disk instead of killing the program.
void cleanUpOnEndingSignals();

// What a program also needs done should a signal end it (the dialogue gives
// back its terminal's settings); nullptr for nothing. The action runs in the
// signal handler: it may only call async-signal-safe functions.
void onEndingSignal(void (*action)());

}  // namespace kvadrix
