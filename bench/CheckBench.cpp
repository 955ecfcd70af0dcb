// kvadrix-check-bench: checking a generated part program against converting
// it, one after the other in each iteration, so the ratio compares runs made
// under the same load. The conversion is the library's, into a stream that
// drops every byte without a system call, as the checker's own is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Check.h"
#include "Conversion.h"
#include "Generator.h"
#include "Seconds.h"

namespace {

namespace fs = std::filesystem;
using kvadrix::bench::seconds;

// Reports the full size as taken, so stdio sees neither a short write nor an error and discards
// its buffer after each call.
ssize_t dropBytes(void*, const char*, std::size_t size) { return static_cast<ssize_t>(size); }

void convertOnly(const std::string& path, int machine) {
    // The whole function is what gets timed, so opening, buffer set-up and closing count towards
    // the conversion, just as checkOnly's own open and close count towards the check.
    std::FILE* input = std::fopen(path.c_str(), "r");
    cookie_io_functions_t io{};
    io.write = &dropBytes;
    std::FILE* sink = fopencookie(nullptr, "w", io);
    // With a null buffer stdio allocates the 64 KiB itself. It has to be set before the first
    // write to the stream.
    std::setvbuf(sink, nullptr, _IOFBF, 1 << 16);
    kvadrix::ConversionJob job;
    job.input = input;
    job.output = sink;
    job.machineNumber = machine;
    job.toolName = "T1";
    kvadrix::convert(job, false);
    std::fclose(sink);
    std::fclose(input);
}

// Findings are counted through the callback, which holds a reference to the local counter, so the
// job must not be used after this function returns.
long checkOnly(const std::string& path, int machine) {
    std::FILE* input = std::fopen(path.c_str(), "r");
    kvadrix::check::CheckJob job;
    job.input = input;
    job.machineNumber = machine;
    long findings = 0;
    job.onFinding = [&](const kvadrix::check::Finding&) { ++findings; };
    kvadrix::check::checkProgram(job);
    std::fclose(input);
    return findings;
}

void checking(benchmark::State& state, kvadrix::bench::ProgramShape shape) {
    // The process id keeps simultaneous runs apart. The block count is not in the name, so both
    // sizes for a machine use the same path in turn, each removing its file at the end.
    fs::path path = fs::temp_directory_path() /
                    ("kvadrix-check-bench-" + std::to_string(getpid()) + "-" + std::to_string(shape.machine) + ".up");
    std::FILE* out = std::fopen(path.c_str(), "w");
    kvadrix::bench::writeProgram(out, shape);
    std::fclose(out);
    double converting = 0, checkingTime = 0;
    long findings = 0;
    for (auto _ : state) {
        converting += seconds([&] { convertOnly(path, shape.machine); });
        double time = seconds([&] { findings = checkOnly(path, shape.machine); });
        // Only the check is the benchmark's reported time; the conversion appears just in the
        // counters.
        state.SetIterationTime(time);
        checkingTime += time;
    }
    fs::remove(path);
    double iterations = double(state.iterations());
    state.counters["convert_s"] = converting / iterations;
    state.counters["check_s"] = checkingTime / iterations;
    // A ratio of summed times: 0.3 s of checking against 0.2 s of converting gives 1.5, and below
    // 1 the check is the faster.
    state.counters["check_vs_convert"] = checkingTime / converting;
    state.counters["findings"] = double(findings);
}

}  // namespace

int main(int argc, char** argv) {
    // Quarter arcs at every size; half circles (no points on these machines,
    // the arc measured against its chord) beside them at 10^5 blocks, and
    // straight moves: what checking a block costs beside converting it when
    // neither has a point to compute.
    struct Case {
        const char* kind;
        long blocks;
        int arcPercent;
        int quadrants;
    };
    const Case cases[] = {{"arcs", 10000, 90, 1},
                          {"arcs", 100000, 90, 1},
                          {"half-circles", 100000, 90, 2},
                          {"straight", 100000, 0, 1},
                          {"arcs", 1000000, 90, 1}};
    for (int machine : {1, 2, 3}) {
        for (const Case& c : cases) {
            std::string name = "Check/machine" + std::to_string(machine) + "/" + c.kind + "/" + std::to_string(c.blocks);
            benchmark::RegisterBenchmark(name.c_str(), checking,
                                         kvadrix::bench::ProgramShape{machine, 1, c.blocks, c.arcPercent, c.quadrants})
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ran == 0 ? 1 : 0;  // a filter that matches nothing is a mistake
}
