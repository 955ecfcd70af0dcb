// The operator's terminal: the final key press.
#pragma once

namespace kvadrix {

// Waits for one key on the controlling terminal, without echo and without
// Enter, and returns its code as typed (Enter 13, Ctrl-C 3). The terminal's
// settings are restored afterwards. Without a controlling terminal it
// returns 0 at once.
int waitForKey();

}  // namespace kvadrix
