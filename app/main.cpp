// Entry point of kvadrix and kvadrix-legacy; the edition is chosen when the
// program is built. Command-line arguments are not used.
#include <cstdio>

#include "Dialogue.h"
#include "OutputFile.h"

int main() {
    kvadrix::cleanUpOnEndingSignals();
    return kvadrix::runDialogue(stdin);
}
