// Running zenthor-record as a user does, in a scratch folder of the test's own.
#pragma once

#include <string>
#include <vector>

namespace zt {

struct RecorderRun {
    int exitCode = -1;
    std::string err;  // what it wrote to stderr
};

// A fresh, empty folder for this test case.
std::string ScratchDir();
// Runs the recorder with these arguments (each passed as one word).
RecorderRun RunRecorder(const std::vector<std::string>& args);
std::vector<std::string> Entries(const std::string& dir);  // names in a folder, sorted
std::string ReadFile(const std::string& path);

}  // namespace zt
