#include "Batch.h"


#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "CommandLine.h"
#include "Conversion.h"
#include "Encoding.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "Platform.h"
#include "Texts.h"

namespace kvadrix::batch {

namespace {

// Its texts are the catalogue's (Texts.h), the dialogue's among them; %s
// stands for a file or folder name, written as it was given.
using namespace texts;

constexpr std::size_t kOutputBufferSize = 1 << 18;  // the dialogue's output buffer
// Messages of a file kept back while earlier files convert; beyond this its
// conversion waits for the file's turn to print.
constexpr std::size_t kHeldMessagesLimit = 1 << 16;

// `text` (UTF-8, the program's own) in `encoding`, with each %s replaced by
// the next of `names`, bytes as they are but for controls, escaped.
std::string compose(ConsoleEncoding encoding, const char* text, std::initializer_list<std::string_view> names = {}) {
    std::string bytes;
    const std::string_view* name = names.begin();
    while (*text != '\0') {
        if (text[0] == '%' && text[1] == 's' && name != names.end()) {
            bytes += encoding::escapedName(*name++);
            text += 2;
        } else if (encoding != ConsoleEncoding::kCodePage866) {
            bytes += *text++;
        } else {
            bytes += toCodePage866(text);
        }
    }
    return bytes;
}

// A name (UTF-8 on Windows) as a path, and back.
std::filesystem::path pathOf(const std::string& name) {
    return std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size());
}

std::string nameOf(const std::filesystem::path& path) {
    std::u8string name = path.u8string();
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

// The folder as the system resolves it, so that two spellings of one folder
// compare equal; as named when it does not exist.
std::string resolvedFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path path = pathOf(folder.empty() ? "." : folder);
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) resolved = std::filesystem::absolute(path, error).lexically_normal();
    return nameOf(resolved);
}

std::string resolvedFile(const std::string& file) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(pathOf(file), error);
    return error ? std::string() : nameOf(resolved);
}

std::string outputPathKey(const PlannedFile& file) {
    return resolvedFolder(file.folder) + "/" + platform::baseNameOf(file.output);
}

}  // namespace

void writeMessages(const MessageStream& messages, std::string_view bytes) {
    if (messages.encoding == ConsoleEncoding::kUnicode) {
        platform::writeConsoleText(messages.stream, bytes);
    } else {
        std::fwrite(bytes.data(), 1, bytes.size(), messages.stream);
    }
}

PlannedFile planFile(const std::string& input, const std::string& outputDir, bool legacyEdition) {
    if (input == "-") return {input, "", ""};
    std::string base = platform::baseNameOf(input);
    std::string folder = outputDir.empty() ? input.substr(0, input.size() - base.size()) : platform::inFolder(outputDir, "");
    return {input, folder, folder + outputName(base, legacyEdition)};
}

Plan planBatch(const BatchOptions& options, ConsoleEncoding encoding) {
    Plan plan;
    std::map<std::string, std::size_t> outputs;  // resolved output path -> the file that writes it
    std::map<std::string, std::size_t> inputs;   // resolved part program -> the file that names it
    bool standardInput = false;
    for (const std::string& name : options.files) {
        PlannedFile file = planFile(name, options.outputDir, options.legacyEdition);
        std::string prefix = encoding::escapedName(name) + ": ";
        if (name == "-") {
            if (standardInput) plan.refusals += prefix + compose(encoding, kStandardInputTwice) + "\n";
            standardInput = true;
        } else {
            auto [earlier, isNew] = outputs.emplace(outputPathKey(file), plan.files.size());
            if (!isNew) {
                plan.refusals += prefix + compose(encoding, kSameOutput, {file.output, options.files[earlier->second]}) + "\n";
            }
            std::string resolved = resolvedFile(name);
            if (!resolved.empty()) inputs.emplace(resolved, plan.files.size());
        }
        plan.files.push_back(std::move(file));
    }
    // An output renamed onto a part program of the same run would change
    // what that file converts to with the order the files finish in.
    for (const auto& [path, writer] : outputs) {
        auto reader = inputs.find(path);
        if (reader == inputs.end()) continue;
        plan.refusals += encoding::escapedName(options.files[writer]) + ": " +
                         compose(encoding, kReplacesInput, {plan.files[writer].output, options.files[reader->second]}) +
                         "\n";
    }
    return plan;
}

namespace {

enum class Outcome { kConverted, kRefusedArcs, kFailed };

// While a file converts, its messages belong to the converting thread, which adds to them without
// the lock. Setting `done` under the lock hands them to whichever thread prints.
struct FileState {
    std::string messages;  // encoded, waiting for the earlier files' messages
    bool done = false;
    Outcome outcome = Outcome::kConverted;
};

class Batch;

// One thread's conversions: its output stream's buffer, and what it has read and
// written so far for the progress line (only this thread writes the counts).
class Worker final : public BlockObserver {
public:
    explicit Worker(Batch& batch) : batch_(batch) {}

    void recordWritten(std::string_view bytes) override {
        // A load and a store do in place of an atomic addition because a single thread writes the
        // count. showProgress may read a value slightly behind, which affects nothing but the
        // display.
        written.store(written.load(std::memory_order_relaxed) + bytes.size(), std::memory_order_relaxed);
    }
    void blockConverted(const BlockReport& block) override;

    std::size_t file = 0;  // the file being converted
    // Kept here so that the files a worker converts one after another share one allocation.
    std::unique_ptr<char[]> outputBuffer = std::make_unique<char[]>(kOutputBufferSize);
    std::atomic<std::uint64_t> read{0}, written{0};

private:
    Batch& batch_;
};

class Batch {
public:
    Batch(const BatchOptions& options, const std::vector<PlannedFile>& files, const MessageStream& messages);
    int run();

    // Adds one line to the messages of `file`, converted by the calling thread.
    void tell(std::size_t file, const std::string& line);
    std::string text(const char* utf8, std::initializer_list<std::string_view> names = {}) const {
        return compose(messages_.encoding, utf8, names);
    }
    // A file's name as its message lines show it.
    std::string shownNameOf(std::size_t file) const { return encoding::escapedName(files_[file].input); }

private:
    bool takeNext(std::size_t& file);
    void finish(std::size_t file, Outcome outcome);
    Outcome convertFile(Worker& worker);
    std::FILE* openInput(std::size_t file);
    void tellOutputFailure(std::size_t file, int error);
    void printFinished();
    void showProgress();
    void eraseProgress();
    void say(const std::string& bytes);
    double elapsedSeconds() const;

    const BatchOptions& options_;
    const std::vector<PlannedFile>& files_;
    MessageStream messages_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::uint64_t inputBytes_ = 0;  // sizes of the part programs, for the time left

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FileState> states_;
    std::size_t next_ = 0;     // the next file to convert
    std::size_t printed_ = 0;  // files whose messages are all out
    std::size_t window_;       // how far conversion may run ahead of the messages
    std::size_t done_ = 0;
    std::size_t progressWidth_ = 0;  // characters of the progress line shown; 0 none
    std::vector<std::unique_ptr<Worker>> workers_;
};

void Worker::blockConverted(const BlockReport& block) {
    read.store(read.load(std::memory_order_relaxed) + block.text.size(), std::memory_order_relaxed);
    if (!block.arcRefused) return;
    batch_.tell(file, batch_.shownNameOf(file) + ":" + std::to_string(block.line) + ": warning: " + batch_.text(kArcNotInQuarters));
}

Batch::Batch(const BatchOptions& options, const std::vector<PlannedFile>& files, const MessageStream& messages)
    : options_(options), files_(files), messages_(messages), states_(files.size()) {
    std::size_t threads = std::min<std::size_t>(std::max(options.jobs, 1), files.size());
    window_ = 4 * std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>(*this));
    for (const PlannedFile& file : files) {
        if (file.input == "-" || platform::kindOf(file.input) != platform::FileKind::kRegular) continue;
        if (std::FILE* input = platform::openForReading(file.input)) {
            inputBytes_ += platform::regularFileSize(input).value_or(0);
            std::fclose(input);
        }
    }
}

int Batch::run() {
    std::vector<std::thread> threads;
    for (auto& worker : workers_) {
        // The lambda refers to an element of workers_, so that vector must not change while the
        // threads run. takeNext sets worker->file before convertFile reads it.
        threads.emplace_back([this, &worker] {
            while (takeNext(worker->file)) finish(worker->file, convertFile(*worker));
        });
    }
    {
        std::unique_lock lock(mutex_);
        while (printed_ < files_.size()) {
            // Returns when a file finishes or after a quarter of a second, and the loop then tests
            // the count again, so a spurious wake-up does no harm. The lock is released during the
            // wait; otherwise no worker could finish.
            changed_.wait_for(lock, std::chrono::milliseconds(250));
            if (messages_.progress && printed_ < files_.size() && elapsedSeconds() > 1) showProgress();
        }
        eraseProgress();
    }
    for (std::thread& thread : threads) thread.join();
    std::fflush(messages_.stream);

    bool failed = false, refused = false;
    // The threads are joined by now, so the states are read without the lock. One failed file
    // outweighs any number of refused arcs.
    for (const FileState& state : states_) {
        failed = failed || state.outcome == Outcome::kFailed;
        refused = refused || state.outcome == Outcome::kRefusedArcs;
    }
    return failed ? kExitFileFailed : refused ? kExitFindings : kExitClean;
}

bool Batch::takeNext(std::size_t& file) {
    std::unique_lock lock(mutex_);
    // With a window of 4 and nothing printed, files 0 to 3 may start, and file 4 waits until the
    // messages of file 0 are out. Reaching the end of the list also ends the wait, so that idle
    // threads can leave.
    changed_.wait(lock, [this] { return next_ >= files_.size() || next_ < printed_ + window_; });
    if (next_ >= files_.size()) return false;
    file = next_++;
    return true;
}

void Batch::finish(std::size_t file, Outcome outcome) {
    std::lock_guard lock(mutex_);
    states_[file].done = true;
    states_[file].outcome = outcome;
    // done_ counts files in whatever order they finish, while printed_ moves on in list order.
    ++done_;
    printFinished();
    // One condition serves the waits in run, takeNext and tell, which look for different things,
    // so waking a single thread could wake the wrong one.
    changed_.notify_all();
}

void Batch::tell(std::size_t file, const std::string& line) {
    std::string& held = states_[file].messages;  // only this file's thread adds to it
    held += line;
    held += '\n';
    if (held.size() <= kHeldMessagesLimit) return;
    // Too much to hold: wait until every earlier file's messages are out.
    std::unique_lock lock(mutex_);
    // Files are handed out in order, so each earlier one is already with another thread and does
    // not depend on this one. printed_ cannot pass this file before it is done, so the test for
    // equality cannot miss its moment.
    changed_.wait(lock, [this, file] { return printed_ == file; });
    say(held);
    std::fflush(messages_.stream);
    held.clear();
}

// Under the lock: the messages of the finished files whose turn has come.
void Batch::printFinished() {
    bool any = false;
    // If file 2 finishes first, nothing is printed; file 0 then prints itself, and file 1 prints
    // both 1 and 2.
    for (; printed_ < states_.size() && states_[printed_].done; ++printed_) {
        std::string& held = states_[printed_].messages;
        if (!held.empty()) say(held);
        any = any || !held.empty();
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(held);
    }
    if (any) std::fflush(messages_.stream);
}

void Batch::say(const std::string& bytes) {
    eraseProgress();
    writeMessages(messages_, bytes);
}

double Batch::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// The characters of a UTF-8 or code page 866 text: its bytes but for UTF-8's continuation bytes.
std::size_t charactersIn(std::string_view text) {
    if (!encoding::isUtf8(text)) return text.size();
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Hours appear once they are needed: 125 seconds give 2:05, and 3725 give 1:02:05.
std::string clockText(double seconds) {
    long whole = static_cast<long>(seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

// Under the lock: one line, rewritten in place.
void Batch::showProgress() {
    std::uint64_t read = 0, written = 0;
    for (const auto& worker : workers_) {
        read += worker->read.load(std::memory_order_relaxed);
        written += worker->written.load(std::memory_order_relaxed);
    }
    double elapsed = elapsedSeconds();
    char megabytes[32];
    std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(written) / 1e6);
    std::string line = "\r";
    line += text(kBatchProgress, {std::to_string(done_), std::to_string(files_.size()), megabytes, clockText(elapsed)});
    if (read > 0 && inputBytes_ > read) {
        line += text(kBatchTimeLeft, {clockText(elapsed * static_cast<double>(inputBytes_ - read) / static_cast<double>(read))});
    }
    // Blanks over what is left of a longer line before: every console takes
    // them, the Windows 7 console included, which knows no escape sequences.
    std::size_t width = charactersIn(line) - 1;
    if (width < progressWidth_) line += std::string(progressWidth_ - width, ' ');
    progressWidth_ = width;
    writeMessages(messages_, line);
    std::fflush(messages_.stream);
}

void Batch::eraseProgress() {
    if (progressWidth_ == 0) return;
    writeMessages(messages_, "\r" + std::string(progressWidth_, ' ') + "\r");
    progressWidth_ = 0;
}

std::FILE* Batch::openInput(std::size_t file) {
    const std::string& name = files_[file].input;
    if (name == "-") return stdin;
    std::FILE* input = openPartProgram(name);
    if (input == nullptr) {
        const char* message = errno == EACCES || errno == EPERM    ? kInputNotPermitted
                              : errno == ENOENT || errno == ENOTDIR ? kInputNotFound
                              : errno == EISDIR                    ? kInputIsFolder
                                                                   : kInputUnreadable;
        tell(file, shownNameOf(file) + ": " + text(message));
    }
    return input;
}

void Batch::tellOutputFailure(std::size_t file, int error) {
    const PlannedFile& planned = files_[file];
    const std::string folder = planned.folder.empty() ? "." : planned.folder;
    const char* message = kOutputFailure;
    std::string_view name = planned.output;
    bool folderExists = platform::kindOf(folder) == platform::FileKind::kFolder;
    if ((error == ENOENT || error == ENOTDIR) && !folderExists) {
        message = kFolderMissing;
        name = folder;
    } else if (error == ENOENT || error == EACCES || error == EPERM || error == EROFS) {
        // A folder such as /proc says ENOENT for a file it cannot hold.
        bool exists = platform::kindOf(planned.output, false) != platform::FileKind::kMissing;
        message = exists ? kOutputNotPermitted : kFolderNotPermitted;
        if (!exists) name = folder;
    } else if (error == EISDIR) {
        message = kOutputIsFolder;
    } else if (platform::isDiskFull(error)) {
        message = kDiskFull;
    } else if (error == EFBIG) {
        message = kOutputTooLarge;
    } else if (error == EBUSY) {
        message = kOutputBusy;
    }
    tell(file, shownNameOf(file) + ": " + text(message, {name}));
}

Outcome Batch::convertFile(Worker& worker) {
    const std::size_t file = worker.file;
    const PlannedFile& planned = files_[file];
    std::FILE* input = openInput(file);
    if (input == nullptr) return Outcome::kFailed;
    const bool standard = input == stdin;

    OutputFile output;
    if (!standard) {
        if (!output.create(planned.output)) {
            tellOutputFailure(file, errno);
            std::fclose(input);
            return Outcome::kFailed;
        }
        std::setvbuf(output.stream(), worker.outputBuffer.get(), _IOFBF, kOutputBufferSize);
    }

    ConversionJob job;
    job.input = input;
    job.output = standard ? stdout : output.stream();
    job.machineNumber = options_.machineNumber;
    job.toolName = options_.toolName;
    job.observer = &worker;
    ConversionOutcome converted = convert(job, options_.legacyEdition);

    bool inputRead = !std::ferror(input);
    if (!standard) std::fclose(input);
    if (!inputRead) {
        output.discard();
        tell(file, shownNameOf(file) + ": " + text(kInputUnreadable));
        return Outcome::kFailed;
    }
    if (standard) {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            tell(file, shownNameOf(file) + ": " + text(kStandardOutputFailure));
            return Outcome::kFailed;
        }
    } else if (!output.commit()) {
        tellOutputFailure(file, errno);
        return Outcome::kFailed;
    }
    if (converted.refusedArcs > 0) {
        tell(file, shownNameOf(file) + ": " + text(kFileUnusable));
        return Outcome::kRefusedArcs;
    }
    if (options_.verbose) {
        tell(file, shownNameOf(file) + ": " +
                       (standard ? text(kWrittenToStandardOutput) : text(kWritten, {planned.output})));
    }
    return Outcome::kConverted;
}

}  // namespace

int runBatch(const BatchOptions& options, const std::vector<PlannedFile>& files, const MessageStream& messages) {
    Batch batch(options, files, messages);
    return batch.run();
}

}  // namespace kvadrix::batch
