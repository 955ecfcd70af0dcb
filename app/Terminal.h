// The operator's terminal: the final key press and the console's encoding.
#pragma once

namespace kvadrix {

// Waits for one key on the controlling terminal, without echo and without
// Enter, and returns its first byte as typed (Enter 13, Ctrl-C 3); the rest
// of a key that sends several bytes (an arrow key) is read and dropped, and
// what was typed before the wait does not count. The terminal's settings are
// restored afterwards, and by a signal that ends the program meanwhile.
// Returns 0 at once unless standard output is a terminal and the program is
// in the foreground of its controlling terminal: a background job is never
// stopped for it, and nobody waits behind a prompt sent to a file.
int waitForKey();

// True when standard output is a terminal whose locale does not name code
// page 866 as its encoding (isUtf8Terminal).
bool terminalIsUtf8();

}  // namespace kvadrix
