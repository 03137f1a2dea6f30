// How the recorder reports what went wrong: one line for the user and the
// process's exit code (2: the command line or its files are wrong; 1: the
// recording itself failed). The line may quote a script or a file name:
// its control bytes are shown escaped, a NUL among them.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/host/host.h"

namespace record {

struct Failure : std::runtime_error {
    Failure(int exitCode, const std::string& message) : std::runtime_error(host::Printable(message)), code(exitCode) {}
    int code;
};

inline Failure BadInput(const std::string& message) { return Failure(2, message); }

}  // namespace record
