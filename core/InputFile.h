// The part program as a conversion reads it: straight from the file into the
// conversion's own 64 KiB block, through a stream without a buffer of its own.
#pragma once

#include <cstdio>
#include <string>

namespace kvadrix {

// Opens the part program `name` for reading, unbuffered: a buffered stream
// would have stdio allocate its buffer at the conversion's first read. A
// folder may open but is no part program: refused with EISDIR. Null,
// errno set, when the file cannot be opened.
std::FILE* openPartProgram(const std::string& name);

// Appends the whole file `name` ("-": standard input) to `text`, for the
// companions that hold a program whole. False, errno set, when it cannot be
// read (a folder: EISDIR).
bool readWholeFile(const std::string& name, std::string& text);

}  // namespace kvadrix
