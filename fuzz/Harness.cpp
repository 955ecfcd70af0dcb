#include "Harness.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Console.h"
#include "Decoder.h"

namespace kvadrix::fuzz {

namespace {

// The output file: counts what arrives, checks its form on the way, and past
// kDiskCapacity refuses every write like a full disk.
struct Disk {
    std::size_t written = 0;
    int refusedWrites = 0;          // write calls refused once the disk was full
    std::size_t laterBytes = 0;     // bytes offered by the refused calls after the first
    std::uint32_t recent = 0;       // the last three bytes taken, the newest lowest
    char tail[10] = {};             // the last ten bytes taken, oldest first
    std::size_t bareLineFeeds = 0;  // LF bytes not preceded by CR
    std::size_t nulBytes = 0;
    bool notANumber = false;        // "nan" or "inf" in a record
    std::string bytes;              // everything taken

    void take(const char* bytes, std::size_t size) {
        this->bytes.append(bytes, size);
        constexpr std::uint32_t kNan = 'n' << 16 | 'a' << 8 | 'n';
        constexpr std::uint32_t kInf = 'i' << 16 | 'n' << 8 | 'f';
        for (std::size_t i = 0; i < size; ++i) {
            auto c = static_cast<unsigned char>(bytes[i]);
            if (c == '\n' && (recent & 0xff) != '\r') ++bareLineFeeds;
            if (c == '\0') ++nulBytes;
            recent = (recent << 8 | c) & 0xffffff;
            if (recent == kNan || recent == kInf) notANumber = true;
        }
        std::size_t keep = size < sizeof tail ? size : sizeof tail;
        std::memmove(tail, tail + keep, sizeof tail - keep);
        std::memcpy(tail + sizeof tail - keep, bytes + size - keep, keep);
        written += size;
    }
};

ssize_t diskWrite(void* cookie, const char* bytes, std::size_t size) {
    auto* disk = static_cast<Disk*>(cookie);
    if (disk->written + size > kDiskCapacity) {
        if (disk->refusedWrites++ > 0) disk->laterBytes += size;
        errno = ENOSPC;
        return -1;
    }
    disk->take(bytes, size);
    return static_cast<ssize_t>(size);
}

// The same disk for a conversion on several threads, which writes to a sink.
struct DiskSink final : ByteSink {
    Disk disk;
    bool write(const char* bytes, std::size_t size) override { return diskWrite(&disk, bytes, size) >= 0; }
};

// The console of the arc warnings: a flood of them is no finding, but no
// byte of a part program may reach it as a control: only tab and LF, CR
// right before LF, and on a UTF-8 console no C1 control (C2 80 to C2 9F)
// and no bidirectional control (U+202A to U+202E, U+2066 to U+2069).
struct Screen {
    bool utf8 = false;
    unsigned char beforePrevious = 0;
    unsigned char previous = 0;
    bool pendingCarriageReturn = false;
    std::size_t controls = 0;
    std::string text;  // everything taken

    void take(const char* bytes, std::size_t size) {
        text.append(bytes, size);
        for (std::size_t i = 0; i < size; ++i) {
            auto c = static_cast<unsigned char>(bytes[i]);
            if (pendingCarriageReturn && c != '\n') ++controls;
            pendingCarriageReturn = c == '\r';
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) ++controls;
            if (utf8 && previous == 0xC2 && c >= 0x80 && c <= 0x9F) ++controls;
            if (utf8 && beforePrevious == 0xE2 &&
                ((previous == 0x80 && c >= 0xAA && c <= 0xAE) || (previous == 0x81 && c >= 0xA6 && c <= 0xA9)))
                ++controls;
            beforePrevious = previous;
            previous = c;
        }
    }
};

ssize_t screenWrite(void* cookie, const char* bytes, std::size_t size) {
    static_cast<Screen*>(cookie)->take(bytes, size);
    return static_cast<ssize_t>(size);
}

// What may still be offered to a full disk after the first refusal: the rest
// of the block in hand and FINI. More means the conversion went on after the
// output had failed.
constexpr std::size_t kBytesAfterFailure = 4096;

std::FILE* screenStream(Screen& screen) {
    cookie_io_functions_t functions = {nullptr, screenWrite, nullptr, nullptr};
    return fopencookie(&screen, "w", functions);
}

// The conversion as the dialogue runs it on several threads: into a sink,
// the arcs cut and formatted on three threads more.
void convertOnThreads(std::vector<char>& program, int machine, DiskSink& sink, Screen& screen) {
    std::FILE* input = fmemopen(program.data(), program.size(), "r");
    Console console{screenStream(screen), screen.utf8 ? ConsoleEncoding::kUtf8 : ConsoleEncoding::kCodePage866};
    ConversionJob job;
    job.input = input;
    job.sink = &sink;
    job.machineNumber = machine;
    job.toolName = "T1";
    job.warnings = &console;
    job.threads = 3;
    convert(job);
    std::fclose(input);
    std::fclose(console.stream);
}

}  // namespace

std::string convertInput(const std::uint8_t* data, std::size_t size) {
    int machine = size > 0 ? data[0] % 5 : 0;
    std::vector<char> program(data + (size > 0 ? 1 : 0), data + size);

    Disk disk;
    cookie_io_functions_t functions = {nullptr, diskWrite, nullptr, nullptr};
    std::FILE* output = fopencookie(&disk, "w", functions);
    std::FILE* input = fmemopen(program.data(), program.size(), "r");
    Screen screen;
    screen.utf8 = size > 0 && data[0] / 5 % 2 == 1;
    Console console{screenStream(screen), screen.utf8 ? ConsoleEncoding::kUtf8 : ConsoleEncoding::kCodePage866};
    if (output == nullptr || input == nullptr || console.stream == nullptr) return "cannot open the streams";

    Decoder decoder;
    decoder.inputFile = input;
    decoder.outputFile = output;
    decoder.warnings = &console;
    decoder.machineNumber = machine;
    std::strcpy(decoder.toolName, "T1");
    decoder.run();
    std::fclose(input);
    bool failed = std::fflush(output) != 0 || std::ferror(output);
    std::fclose(output);
    std::fclose(console.stream);
    if (screen.pendingCarriageReturn) ++screen.controls;

    if (failed) {
        if (disk.refusedWrites == 0) return "the output failed although the disk had room";
        if (disk.laterBytes > kBytesAfterFailure) {
            return "the conversion went on writing after the disk was full (" + std::to_string(disk.laterBytes) +
                   " more bytes)";
        }
    } else {
        if (std::memcmp(disk.tail, "      FINI", sizeof disk.tail) != 0) {
            return "a complete output does not end in FINI";
        }
    }
    if (disk.bareLineFeeds != 0) return "a record ends in LF without CR";
    if (disk.nulBytes != 0) return "a NUL byte in the output";
    if (disk.notANumber) return "nan or inf in a record";
    if (screen.controls != 0) return "a control byte of the part program reached the console";

    // On several threads: the same bytes, and while the disk has room the
    // same warnings; after a failed write nothing more but FINI is offered.
    DiskSink threadsDisk;
    Screen threadsScreen;
    threadsScreen.utf8 = screen.utf8;
    convertOnThreads(program, machine, threadsDisk, threadsScreen);
    const std::string& alone = disk.bytes;
    const std::string& beside = threadsDisk.disk.bytes;
    std::size_t common = std::min(alone.size(), beside.size());
    if (alone.compare(0, common, beside, 0, common) != 0) return "the output on several threads differs";
    bool threadsFailed = threadsDisk.disk.refusedWrites > 0;
    if (!failed && !threadsFailed && (alone.size() != beside.size() || screen.text != threadsScreen.text)) {
        return "the output or the warnings on several threads differ";
    }
    if (failed != threadsFailed) return "the output failed on one thread or on several only";
    if (threadsDisk.disk.laterBytes > kBytesAfterFailure) return "on several threads the conversion went on writing";
    return {};
}

}  // namespace kvadrix::fuzz
