// The operator's terminal: the final key press and the terminal's encoding.
#pragma once

namespace kvadrix {

// Waits for one key on the controlling terminal, without echo and without
// Enter, and returns its code as typed (Enter 13, Ctrl-C 3). The terminal's
// settings are restored afterwards. Without a controlling terminal it
// returns 0 at once.
int waitForKey();

// True when standard output is a terminal whose locale encoding is UTF-8.
// The locale is only looked at, never installed: number reading and
// character classes stay those of the C locale.
bool terminalIsUtf8();

}  // namespace kvadrix
