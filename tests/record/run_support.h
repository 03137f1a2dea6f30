// Running zenthor-record as a user does, in a scratch folder of the test's own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zt {

struct RecorderRun {
    int exitCode = -1;  // 128 + the signal when one ended it
    std::string err;    // what it wrote to stderr
};

// A fresh, empty folder for this test case.
std::string ScratchDir();
// Runs the recorder with these arguments (each passed as one word).
RecorderRun RunRecorder(const std::vector<std::string>& args);
// The same with files limited to maxFileBytes (RLIMIT_FSIZE); ignoreXfsz:
// the write that would pass it fails instead of the signal ending the process.
RecorderRun RunRecorderLimited(const std::vector<std::string>& args, long maxFileBytes, bool ignoreXfsz);
// Starts the recorder in the background (stdout and stderr to /dev/null, no core file).
pid_t StartRecorder(const std::vector<std::string>& args);
std::vector<std::string> Entries(const std::string& dir);  // names in a folder, sorted
std::string ReadFile(const std::string& path);

}  // namespace zt
