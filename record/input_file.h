// The recorder's input files (the desktop picture, a script): regular files
// only, since a FIFO would block until it is written to, a device could be
// read for ever and a folder reads as nothing at all.
#pragma once

#include <cstdio>
#include <string>

namespace record {

// Opens path for reading, or throws BadInput "WHAT PATH: ..." (cannot open
// it; not a regular file). Never waits for a writer.
std::FILE* OpenInputFile(const std::string& what, const std::string& path);

// All of a file of at most maxBytes; more is refused in the same way.
std::string ReadInputFile(const std::string& what, const std::string& path, size_t maxBytes);

}  // namespace record
