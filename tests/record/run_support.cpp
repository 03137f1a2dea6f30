#include "run_support.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zt {

std::string ScratchDir() {
    std::string pattern = ::testing::TempDir() + "zenthor-record-XXXXXX";
    if (!::mkdtemp(pattern.data())) return "/nonexistent";
    return pattern;
}

namespace {
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

RecorderRun RecorderRunFor(const std::string& command, const std::string& errFile) {
    RecorderRun run;
    const int status = std::system((command + " 2>" + Quote(errFile)).c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = ReadFile(errFile);
    std::remove(errFile.c_str());
    return run;
}
}  // namespace

RecorderRun RunRecorder(const std::vector<std::string>& args) {
    std::string command = Quote(RECORDER);
    for (const std::string& a : args) command += " " + Quote(a);
    return RecorderRunFor(command + " >/dev/null", ::testing::TempDir() + "recorder-stderr-" + std::to_string(::getpid()));
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace zt
