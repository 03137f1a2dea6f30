// How the recorder reports what went wrong: one line for the user and the
// process's exit code (2: the command line or its files are wrong; 1: the
// recording itself failed).
#pragma once

#include <stdexcept>
#include <string>

namespace record {

struct Failure : std::runtime_error {
    Failure(int exitCode, const std::string& message) : std::runtime_error(message), code(exitCode) {}
    int code;
};

inline Failure BadInput(const std::string& message) { return Failure(2, message); }

}  // namespace record
