/*
 * Runs the recorder as a child process and gives the tests its exit code, its stderr and a view of
 * the files it leaves. A plain run goes through the shell; a run that needs limits, or whose pid
 * the test wants, goes through fork and exec. Both waiting forms collect stderr in a file named
 * after the pid of the test process, so runs within one process must follow one another.
 */
#include "run_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zt {

std::string ScratchDir() {
    std::string pattern = ::testing::TempDir() + "zenthor-record-XXXXXX";
    // mkdtemp replaces the six X in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data())) return "/nonexistent";
    return pattern;
}

namespace {
// Within single quotes the shell treats only the quote itself specially. It is written by closing,
// adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

RecorderRun RecorderRunFor(const std::string& command, const std::string& errFile) {
    RecorderRun run;
    const int status = std::system((command + " 2>" + Quote(errFile)).c_str());
    // The shell reports a command ended by a signal as 128 plus its number, and the same sum is
    // used when the shell itself is ended: SIGTERM (15) gives 143.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = ReadFile(errFile);
    std::remove(errFile.c_str());
    return run;
}
}  // namespace

RecorderRun RunRecorder(const std::vector<std::string>& args) {
    std::string command = Quote(RECORDER);
    for (const std::string& a : args) command += " " + Quote(a);
    return RecorderRunFor(command + " >/dev/null",
                          ::testing::TempDir() + "recorder-stderr-" + std::to_string(::getpid()));
}

namespace {
// In the child, between fork and exec: only async-signal-safe calls.
pid_t Spawn(const std::vector<std::string>& args, const char* errFile, long maxFileBytes, bool ignoreXfsz) {
    std::vector<std::string> words = {RECORDER};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into words, which must not change from here on. All of this is built
    // before the fork because allocating memory in the child is not async-signal-safe.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    const int err = errFile ? ::open(errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644) : null;
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (maxFileBytes > 0) {
        // Limits survive exec, so the recorder starts with this one in force.
        const rlimit size{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    // An ignored signal stays ignored across exec; a write past the limit then fails with EFBIG.
    if (ignoreXfsz) ::signal(SIGXFSZ, SIG_IGN);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}
}  // namespace

RecorderRun RunRecorderLimited(const std::vector<std::string>& args, long maxFileBytes, bool ignoreXfsz) {
    // The one line expected is far below any limit a test sets.
    const std::string errFile = ::testing::TempDir() + "recorder-stderr-" + std::to_string(::getpid());
    const pid_t pid = Spawn(args, errFile.c_str(), maxFileBytes, ignoreXfsz);
    int status = 0;
    ::waitpid(pid, &status, 0);
    RecorderRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = ReadFile(errFile);
    std::remove(errFile.c_str());
    return run;
}

// The caller has to wait for the returned pid, or the ended child stays a zombie.
pid_t StartRecorder(const std::vector<std::string>& args) { return Spawn(args, nullptr, 0, false); }

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, just as an empty one does.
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

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace zt
