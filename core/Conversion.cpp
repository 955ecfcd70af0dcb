// The conversion of one part program, for any program that links the core.
#include "Conversion.h"

#include <algorithm>
#include <memory>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

ConversionOutcome convert(const ConversionJob& job) {
    Decoder decoder;
    decoder.inputFile = job.input;
    decoder.inputText = job.inputText;
    decoder.outputFile = job.output;
    decoder.outputSink = job.sink;
    decoder.machineNumber = job.machineNumber;
    std::size_t toolLength = std::min<std::size_t>(job.toolName.size(), kToolNameLimit);
    std::copy_n(job.toolName.data(), toolLength, decoder.toolName);
    decoder.warnings = job.warnings;
    decoder.observer = job.observer;
    decoder.arcPointBudget = job.arcPointBudget;
    // The batches for the threads are made before the first block.
    std::unique_ptr<ArcThreads> threads;
    if (job.threads > 1 && job.sink != nullptr && job.observer == nullptr) {
        threads = std::make_unique<ArcThreads>(job.threads, *job.sink);
    }
    decoder.arcThreads = threads.get();
    decoder.arcPointsAtStart = job.arcPointsAtStart;
    decoder.arcPointsPerBlock = job.arcPointsPerBlock;
    decoder.run();
    return {decoder.refusedArcs};
}

std::string outputName(std::string_view typed) {
    constexpr std::size_t kBaseNameLimit = 15;
    std::size_t dot = typed.size() > 1 ? typed.find('.', 1) : std::string_view::npos;
    std::string base;
    if (dot != std::string_view::npos) {
        base = typed.substr(0, dot);
    } else if (typed.size() < kBaseNameLimit) {
        base = typed;
    } else if constexpr (kLegacyEdition) {
        // The earlier edition marks the fifteenth character's end with a
        // '.', over the sixteenth character when there is one.
        base = typed;
        if (base.size() == kBaseNameLimit) {
            base += '.';
        } else {
            base[kBaseNameLimit] = '.';
        }
    } else {
        base = typed.substr(0, kBaseNameLimit);
    }
    return base + "_t.dat";
}

}  // namespace kvadrix::KVADRIX_EDITION
