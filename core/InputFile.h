// The part program as a conversion reads it: straight from the file into the
// conversion's own 64 KiB block, through a stream without a buffer of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kvadrix {

// Opens the part program `name` for reading, unbuffered: a buffered stream
// would have stdio allocate its buffer at the conversion's first read. A
// folder may open but is no part program: refused with EISDIR. Null,
// errno set, when the file cannot be opened.
std::FILE* openPartProgram(const std::string& name);

// Largest file a companion holds whole: the part program of the review page
// and of --fix, the CLDATA file of a picture.
inline constexpr std::size_t kWholeFileLimit = std::size_t(256) << 20;

// Appends the whole file `name` ("-": standard input) to `text`, for the
// companions that hold a program whole. False, errno set, when it cannot be
// read (a folder: EISDIR) or holds more than `limit` bytes (EFBIG): a file
// of known size is refused unread, and no more than `limit` bytes are read
// from a pipe or a device, so one that never ends stops there.
bool readWholeFile(const std::string& name, std::string& text, std::size_t limit);

}  // namespace kvadrix
