// kvadrix-bench: the number writer and the whole conversion, each beside what
// it is measured against, in one run. Every benchmark times its contenders
// one after the other in the same iteration, so a ratio compares runs made
// under the same load; a summary of the ratios (medians when repeated)
// follows the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Decoder.h"
#include "Floor.h"
#include "Generator.h"
#include "InputFile.h"
#include "Number.h"
#include "Platform.h"
#include "Seconds.h"
#include "WriteBehind.h"

namespace kvadrix::bench {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Generated programs live in a temporary folder for the length of the run.

class Workspace {
public:
    static Workspace& get() {
        static Workspace workspace;
        return workspace;
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string program(const ProgramShape& shape) {
        fs::path path = folder_ / ("m" + std::to_string(shape.machine) + "-s" + std::to_string(shape.seed) + "-a" +
                                   std::to_string(shape.arcPercent) + "-" + std::to_string(shape.blocks) + ".up");
        if (!fs::exists(path)) {
            std::FILE* out = std::fopen(path.c_str(), "w");
            writeProgram(out, shape);
            std::fclose(out);
        }
        return path.string();
    }

    // The floor's input; one program's at a time, they are large.
    const std::vector<Move>& moves(const std::string& path, int machine) {
        if (path != movesOf_) {
            moves_ = readMoves(path.c_str(), machine);
            movesOf_ = path;
        }
        return moves_;
    }

    // The input/output floor's output, again one program's at a time.
    const PrecomputedOutput& output(const std::string& path, int machine) {
        if (path != outputOf_) {
            output_ = precomputeOutput(path.c_str(), machine);
            outputOf_ = path;
        }
        return output_;
    }

    // Where the runs that write real files put them; each run overwrites the last.
    std::string outputFile() const { return (folder_ / "out_t.dat").string(); }

private:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "kvadrix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
    }

    fs::path folder_;
    std::string movesOf_;
    std::vector<Move> moves_;
    std::string outputOf_;
    PrecomputedOutput output_;
};

// ---------------------------------------------------------------------------
// Output goes to a stream that counts the bytes and keeps none of them, with
// the program's 256 KiB buffer. Only one is open at a time.

class Sink {
public:
    Sink() {
        cookie_io_functions_t io{};
        io.write = &Sink::write;
        file = fopencookie(this, "w", io);
        std::setvbuf(file, buffer_, _IOFBF, sizeof buffer_);
    }
    ~Sink() { std::fclose(file); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Everything written so far, once the buffer is emptied.
    long long bytes() {
        std::fflush(file);
        return bytes_;
    }

    std::FILE* file;

private:
    static ssize_t write(void* cookie, const char*, std::size_t size) {
        static_cast<Sink*>(cookie)->bytes_ += static_cast<long long>(size);
        return static_cast<ssize_t>(size);
    }
    static char buffer_[1 << 18];
    long long bytes_ = 0;
};

char Sink::buffer_[1 << 18];

// The conversion as the program runs it, minus the dialogue; on `threads`
// threads when it writes to a sink.
bool runConversion(std::FILE* input, std::FILE* output, int machine, ByteSink* sink = nullptr, unsigned threads = 1) {
    ConversionJob job;
    job.input = input;
    job.output = output;
    job.sink = sink;
    job.machineNumber = machine;
    job.toolName = "T1";
    job.threads = threads;
    KVADRIX_EDITION::convert(job);
    return !std::ferror(input);
}

// Into the counting stream: the bytes written, or -1.
long long convert(const std::string& path, int machine) {
    std::FILE* input = openPartProgram(path);
    Sink sink;
    bool read = runConversion(input, sink.file, machine);
    long long bytes = sink.bytes();
    bool failed = !read || std::ferror(sink.file);
    std::fclose(input);
    return failed ? -1 : bytes;
}

// Into a real file, written behind the conversion as the dialogue writes it,
// on `threads` threads: the bytes written, or -1.
long long convertToFile(const std::string& path, int machine, const std::string& outputPath, unsigned threads) {
    int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    std::FILE* input = openPartProgram(path);
    WriteBehind behind;
    bool failed = !behind.start(fd) || !runConversion(input, nullptr, machine, &behind, threads);
    failed = !behind.finish() || failed;
    long long bytes = lseek(fd, 0, SEEK_CUR);
    close(fd);
    std::fclose(input);
    return failed ? -1 : bytes;
}

// ---------------------------------------------------------------------------
// The number writer against std::to_chars and snprintf on the same values.

constexpr int kSetSize = 4096;

// Points of quarter arcs as the sweep computes them: centres within 2000
// of the origin, radii 1 to 1000.
std::vector<double> arcPoints() {
    std::mt19937_64 random(1);
    std::uniform_int_distribution<long> centre(-2000000, 2000000);
    std::uniform_real_distribution<double> decades(0, 3), turn(0, 6.2831852);
    std::vector<double> values;
    while (values.size() < kSetSize) {
        double cx = double(centre(random)) / 1000, cy = double(centre(random)) / 1000;
        double radius = std::pow(10.0, decades(random)), angle = turn(random);
        values.push_back(cx + radius * std::cos(angle));
        values.push_back(cy + radius * std::sin(angle));
    }
    return values;
}

// `thousandths` as a part program types it, with three decimals and then `tail`.
std::string typedText(long thousandths, const char* tail) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%03ld%s", thousandths < 0 ? "-" : "", std::labs(thousandths) / 1000,
                  std::labs(thousandths) % 1000, tail);
    return text;
}

// Coordinates typed with three decimals and read as floats: millimetres on
// machines 1 and 2, thousandths scaled by 0.001 on machine 3.
std::vector<double> typedCoordinates() {
    std::mt19937_64 random(2);
    std::uniform_int_distribution<long> thousandths(-4000000, 4000000);
    std::vector<double> values;
    while (values.size() < kSetSize) {
        long n = thousandths(random);
        values.push_back(double(std::strtof(typedText(n, "").c_str(), nullptr)));
        values.push_back(double(float(n)) * 0.001);
    }
    return values;
}

// Values typed with a fourth decimal of 5: each one is a tie of the
// rounding to three places, decided by its 17 digits.
std::vector<double> typedTies() {
    std::mt19937_64 random(3);
    std::uniform_int_distribution<long> thousandths(-4000000, 4000000);
    std::vector<double> values;
    while (values.size() < kSetSize) {
        values.push_back(std::strtod(typedText(thousandths(random), "5").c_str(), nullptr));
    }
    return values;
}

// 10^6 to 10^15, where the 17 digits reach fewer and fewer decimals.
std::vector<double> largeMagnitudes() {
    std::mt19937_64 random(4);
    std::uniform_real_distribution<double> decades(6, 15);
    std::vector<double> values;
    while (values.size() < kSetSize) values.push_back((values.size() % 2 ? -1 : 1) * std::pow(10.0, decades(random)));
    return values;
}

void numbers(benchmark::State& state, std::vector<double> (*make)()) {
    const std::vector<double> values = make();
    static char text[kSetSize * 32];
    double exact = 0, library = 0, naive = 0;
    for (auto _ : state) {
        exact += seconds([&] {
            char* at = text;
            for (double v : values) *(at = writeFixed(at, v, 3))++ = ',';
            benchmark::DoNotOptimize(at);
            benchmark::ClobberMemory();
        });
        library += seconds([&] {
            char* at = text;
            for (double v : values) *(at = std::to_chars(at, at + 32, v, std::chars_format::fixed, 3).ptr)++ = ',';
            benchmark::DoNotOptimize(at);
            benchmark::ClobberMemory();
        });
        naive += seconds([&] {
            char* at = text;
            for (double v : values) at += std::snprintf(at, 32, "%.3f,", v);
            benchmark::DoNotOptimize(at);
            benchmark::ClobberMemory();
        });
    }
    double count = double(state.iterations()) * double(values.size());
    state.counters["writeFixed_ns"] = exact / count * 1e9;
    state.counters["to_chars_ns"] = library / count * 1e9;
    state.counters["printf_ns"] = naive / count * 1e9;
    state.counters["vs_to_chars"] = exact / library;
}

// ---------------------------------------------------------------------------
// The whole conversion against the floor and the naive writer.

// What a conversion benchmark times beside the conversion itself.
enum Contenders {
    kConversionOnly = 0,
    kFloors = 1,    // the floor and the exact floor, into the counting stream
    kNaive = 2,     // the fprintf writer, likewise
    kIoFloor = 4,   // the conversion on one thread and on every usable one, and the input/output floor,
                    // each into a real file
};

void conversion(benchmark::State& state, ProgramShape shape, int contenders) {
    std::string path = Workspace::get().program(shape);
    const std::vector<Move>* moves = contenders & kFloors ? &Workspace::get().moves(path, shape.machine) : nullptr;
    const PrecomputedOutput* output = contenders & kIoFloor ? &Workspace::get().output(path, shape.machine) : nullptr;
    std::string outputPath = Workspace::get().outputFile();
    // As many threads as the dialogue takes.
    const unsigned processors = platform::usableProcessors();
    double converting = 0, floor = 0, exactFloor = 0, naive = 0, convertingToFile = 0, oneThreadToFile = 0, ioFloor = 0;
    long long bytes = 0, floorBytes = 0, exactBytes = 0, fileBytes = 0, oneThreadBytes = 0, ioFloorBytes = 0;
    for (auto _ : state) {
        double time = seconds([&] { bytes = convert(path, shape.machine); });
        state.SetIterationTime(time);
        converting += time;
        if (bytes < 0) {
            state.SkipWithError("the conversion failed");
            return;
        }
        if (moves != nullptr) {
            Sink sink;
            floor += seconds([&] { writeFloor(sink.file, *moves); });
            floorBytes = sink.bytes();
            Sink exactSink;
            exactFloor += seconds([&] { writeFloor(exactSink.file, *moves, FloorNumbers::kWriteFixed); });
            exactBytes = exactSink.bytes();
        }
        if (contenders & kNaive) {
            Sink sink;
            naive += seconds([&] { writeNaive(sink.file, *moves); });
        }
        if (output != nullptr) {
            // A new file each time: rewriting a truncated file makes ext4 write it back on close.
            std::remove(outputPath.c_str());
            convertingToFile += seconds([&] { fileBytes = convertToFile(path, shape.machine, outputPath, processors); });
            std::remove(outputPath.c_str());
            oneThreadToFile += seconds([&] { oneThreadBytes = convertToFile(path, shape.machine, outputPath, 1); });
            std::remove(outputPath.c_str());
            ioFloor += seconds([&] { ioFloorBytes = copyFloor(path.c_str(), outputPath.c_str(), *output); });
        }
    }
    if (output != nullptr && (fileBytes != bytes || oneThreadBytes != bytes || ioFloorBytes != bytes)) {
        state.SkipWithError("the input/output floor wrote other bytes than the conversion");
        return;
    }
    // The floor writes the same records; only a rare tie may round differently.
    // With writeFixed's numbers it writes the same bytes.
    if (moves != nullptr && (std::llabs(bytes - floorBytes) > bytes / 100000 || exactBytes != bytes)) {
        state.SkipWithError("the floor wrote other records than the conversion");
        return;
    }
    double iterations = double(state.iterations());
    state.SetItemsProcessed(state.iterations() * shape.blocks);
    state.counters["blocks_per_s"] = double(shape.blocks) * iterations / converting;
    state.counters["MB_per_s"] = double(bytes) * iterations / converting / 1e6;
    state.counters["out_MB"] = double(bytes) / 1e6;
    if (moves != nullptr) {
        state.counters["vs_floor"] = converting / floor;
        state.counters["vs_exact_floor"] = converting / exactFloor;
    }
    if (contenders & kNaive) state.counters["fprintf_vs"] = naive / converting;
    if (output != nullptr) {
        state.counters["threads"] = processors;
        state.counters["to_file_s"] = convertingToFile / iterations;
        state.counters["one_thread_s"] = oneThreadToFile / iterations;
        state.counters["io_floor_s"] = ioFloor / iterations;
        state.counters["vs_io_floor"] = convertingToFile / ioFloor;
        state.counters["one_thread_vs_io_floor"] = oneThreadToFile / ioFloor;
        state.counters["vs_one_thread"] = convertingToFile / oneThreadToFile;
    }
}

void registerConversion(const char* kind, ProgramShape shape, int contenders) {
    std::string name = "Conversion/machine" + std::to_string(shape.machine) + "/" + kind + "/" + std::to_string(shape.blocks);
    benchmark::RegisterBenchmark(name.c_str(), conversion, shape, contenders)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

void registerAll() {
    benchmark::RegisterBenchmark("Numbers/arc_points", numbers, arcPoints);
    benchmark::RegisterBenchmark("Numbers/typed_coordinates", numbers, typedCoordinates);
    benchmark::RegisterBenchmark("Numbers/typed_ties", numbers, typedTies);
    benchmark::RegisterBenchmark("Numbers/large_magnitudes", numbers, largeMagnitudes);

    for (long blocks : {10000L, 100000L, 1000000L, 10000000L}) {
        registerConversion("arcs", {1, 1, blocks, 90}, blocks == 1000000 ? kFloors | kNaive | kIoFloor
                                                       : blocks < 1000000 ? kFloors
                                                                          : kConversionOnly);
    }
    for (int machine : {2, 3}) {
        registerConversion("arcs", {machine, 1, 10000, 90}, kFloors);
        registerConversion("arcs", {machine, 1, 1000000, 90}, kFloors | kIoFloor);
    }
    for (int machine : {1, 2, 3}) {
        registerConversion("straight", {machine, 1, 10000, 0}, kFloors | kIoFloor);
        registerConversion("straight", {machine, 1, 1000000, 0}, kFloors | (machine == 1 ? kNaive : 0) | kIoFloor);
    }
    // Every block an arc, and three in ten, each against its own bytes copied.
    for (long blocks : {100000L, 1000000L}) {
        registerConversion("arcs100", {1, 1, blocks, 100}, kIoFloor);
        registerConversion("arcs30", {1, 1, blocks, 30}, kIoFloor);
    }
    registerConversion("straight", {1, 1, 100000, 0}, kIoFloor);
}

// ---------------------------------------------------------------------------
// The summary: the figures that matter, from the medians of the repetitions
// (or the single run).

class Summary : public benchmark::BenchmarkReporter {
public:
    explicit Summary(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        display_->ReportRuns(runs);
        for (const Run& run : runs) {
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            failed_ = failed_ || run.error_occurred;
            if (run.error_occurred || !(single || median)) continue;
            Row& row = rows_[run.run_name.function_name];
            row.seconds = run.GetAdjustedRealTime() * timeUnitSeconds(run.time_unit);
            for (const auto& [name, counter] : run.counters) row.counters[name] = counter.value;
        }
    }
    void Finalize() override {
        display_->Finalize();
        print();
    }
    // A benchmark stopped with an error (a failed conversion, a floor that wrote other records).
    bool failed() const { return failed_; }

private:
    struct Row {
        double seconds = 0;
        std::map<std::string, double> counters;
        double operator[](const char* name) const {
            auto found = counters.find(name);
            return found == counters.end() ? NAN : found->second;
        }
    };

    static double timeUnitSeconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-9;
            case benchmark::kMicrosecond: return 1e-6;
            case benchmark::kMillisecond: return 1e-3;
            case benchmark::kSecond: return 1;
        }
        return 1;
    }

    // A figure, or "-" where the benchmark has none.
    static std::string optional(double value, const char* format) {
        if (std::isnan(value)) return "-";
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    void print() const {
        std::printf("\nSummary (medians of the repetitions)\n");
        bool heading = false;
        for (const auto& [name, row] : rows_) {
            if (name.rfind("Numbers/", 0) != 0) continue;
            if (!heading) std::printf("%-36s %10s %10s %8s %10s\n", "number writer, ns per number", "writeFixed", "to_chars", "ratio", "printf");
            heading = true;
            std::printf("%-36s %10.1f %10.1f %8.3f %10.1f\n", name.c_str(), row["writeFixed_ns"], row["to_chars_ns"],
                        row["vs_to_chars"], row["printf_ns"]);
        }
        heading = false;
        for (const auto& [name, row] : rows_) {
            if (name.rfind("Conversion/", 0) != 0) continue;
            if (!heading) {
                // Into a real file: on every usable thread (as the dialogue converts) and on one,
                // each over the input/output floor, and the one over the other.
                std::printf("%-36s %8s %9s %6s %8s %14s %9s %11s %13s %11s\n", "conversion", "seconds", "Mblocks/s", "MB/s",
                            "x floor", "x exact floor", "fprintf x", "x io floor", "1 thread x io", "x 1 thread");
            }
            heading = true;
            std::printf("%-36s %8.3f %9.3f %6.1f %8s %14s %9s %11s %13s %11s\n", name.c_str(), row.seconds,
                        row["blocks_per_s"] / 1e6, row["MB_per_s"], optional(row["vs_floor"], "%.3f").c_str(),
                        optional(row["vs_exact_floor"], "%.3f").c_str(), optional(row["fprintf_vs"], "%.2f").c_str(),
                        optional(row["vs_io_floor"], "%.3f").c_str(), optional(row["one_thread_vs_io_floor"], "%.3f").c_str(),
                        optional(row["vs_one_thread"], "%.3f").c_str());
        }
        auto million = rows_.find("Conversion/machine1/arcs/1000000");
        auto tenMillion = rows_.find("Conversion/machine1/arcs/10000000");
        if (million != rows_.end() && tenMillion != rows_.end()) {
            std::printf("10^7 blocks take %.3f times as long as 10^6 (10 is linear)\n",
                        tenMillion->second.seconds / million->second.seconds);
        }
    }

    benchmark::BenchmarkReporter* display_;
    std::map<std::string, Row> rows_;
    bool failed_ = false;
};

}  // namespace
}  // namespace kvadrix::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kvadrix::bench::registerAll();
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    kvadrix::bench::Summary summary(display);
    std::size_t ran = benchmark::RunSpecifiedBenchmarks(&summary);
    delete display;
    benchmark::Shutdown();
    return ran == 0 || summary.failed() ? 1 : 0;  // a filter that matches nothing is a mistake
}
