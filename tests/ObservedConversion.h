// A part program held in memory, converted only for what a block observer
// is told: the records themselves go to /dev/null.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Conversion.h"

namespace kvadrix::test {

inline void convertForObserver(const std::string& program, int machine, bool legacy, BlockObserver& observer) {
    std::FILE* input = fmemopen(const_cast<char*>(program.data()), program.size(), "r");
    std::FILE* output = std::fopen("/dev/null", "w");
    ASSERT_NE(nullptr, input);
    ASSERT_NE(nullptr, output);
    ConversionJob job;
    job.input = input;
    job.output = output;
    job.machineNumber = machine;
    job.observer = &observer;
    convert(job, legacy);
    std::fclose(input);
    std::fclose(output);
}

}  // namespace kvadrix::test
