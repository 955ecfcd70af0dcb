// kvadrix-generate MACHINE SEED BLOCKS [ARC_PERCENT [QUADRANTS]]: a generated part program on standard output.
#include <cstdio>
#include <cstdlib>

#include "Generator.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: %s MACHINE SEED BLOCKS [ARC_PERCENT [QUADRANTS]]\n", argv[0]);
        return 2;
    }
    kvadrix::bench::ProgramShape shape;
    shape.machine = std::atoi(argv[1]);
    shape.seed = std::strtoull(argv[2], nullptr, 10);
    shape.blocks = std::atol(argv[3]);
    if (argc >= 5) shape.arcPercent = std::atoi(argv[4]);
    if (argc == 6) shape.arcQuadrants = std::atoi(argv[5]);
    // Three blocks are the least that hold the opening '%', the first move N1 and the closing N2
    // M30.
    if (shape.machine < 1 || shape.machine > 3 || shape.blocks < 3 || shape.arcPercent < 0 || shape.arcPercent > 100 ||
        shape.arcQuadrants < 1 || shape.arcQuadrants > 3) {
        std::fprintf(stderr, "MACHINE is 1, 2 or 3; BLOCKS at least 3; ARC_PERCENT 0 to 100; QUADRANTS 1 to 3\n");
        return 2;
    }
    // Static because stdout goes on using the buffer until exit closes it, after main's locals are
    // gone.
    static char buffer[1 << 18];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    kvadrix::bench::writeProgram(stdout, shape);
    // Pushes out the buffered tail, so that a failed write there shows in the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
