// kvadrix-batch's naming of outputs, in-process: the dialogue's rule of the
// chosen edition on the base name, in the part program's folder or -o's.
#include <gtest/gtest.h>

#include "Batch.h"

namespace kvadrix::batch {
namespace {

TEST(BatchPlan, NamesEachOutputByTheEditionsRuleInItsFolder) {
    struct Case {
        const char* input;
        const char* outputDir;
        bool legacy;
        const char* folder;
        const char* output;
    };
    const Case cases[] = {
        {"PART1.UP", "", false, "", "PART1_t.dat"},
        {"parts/v2.1/PART1.UP", "", false, "parts/v2.1/", "parts/v2.1/PART1_t.dat"},
        {"/abs/ABCDEFGHIJKLMNOPQRS", "", false, "/abs/", "/abs/ABCDEFGHIJKLMNO_t.dat"},
        {"/abs/ABCDEFGHIJKLMNOPQRS", "", true, "/abs/", "/abs/ABCDEFGHIJKLMNO.QRS_t.dat"},
        {"ABCDEFGHIJKLMNO", "out", true, "out/", "out/ABCDEFGHIJKLMNO._t.dat"},
        {"in/.PROG", "out/", false, "out/", "out/.PROG_t.dat"},
        {"-", "out", false, "", ""},
    };
    for (const Case& c : cases) {
        PlannedFile file = planFile(c.input, c.outputDir, c.legacy);
        EXPECT_EQ(c.folder, file.folder) << c.input;
        EXPECT_EQ(c.output, file.output) << c.input;
    }
}

}  // namespace
}  // namespace kvadrix::batch
