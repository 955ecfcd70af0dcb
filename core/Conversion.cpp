// The conversion of one part program, for any program that links the core.
#include "Conversion.h"

#include <algorithm>

#include "Decoder.h"

namespace kvadrix::KVADRIX_EDITION {

ConversionOutcome convert(const ConversionJob& job) {
    Decoder decoder;
    decoder.inputFile = job.input;
    decoder.outputFile = job.output;
    decoder.machineNumber = job.machineNumber;
    std::size_t toolLength = std::min<std::size_t>(job.toolName.size(), kToolNameLimit);
    std::copy_n(job.toolName.data(), toolLength, decoder.toolName);
    decoder.warnings = job.warnings;
    decoder.observer = job.observer;
    decoder.run();
    return {decoder.refusedArcs};
}

}  // namespace kvadrix::KVADRIX_EDITION
