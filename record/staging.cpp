#include "staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace record {
namespace {

// What the signal handler removes: a file, or a folder and the first
// stagingFrames frames in it. Written only by the thread that writes the
// output, which is also where the handler runs for a signal sent to the
// process; a staging path that would not fit is not staged at all.
char stagingPath[4096];
volatile sig_atomic_t stagingIsFolder = 0;
volatile sig_atomic_t stagingFrames = 0;

bool NoteStaging(const std::string& path, bool folder) {
    if (path.size() >= sizeof stagingPath || path.empty()) return false;
    // The first byte last: a signal meanwhile finds no path rather than half of one.
    stagingPath[0] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    stagingFrames = 0;
    stagingIsFolder = folder;
    std::memcpy(stagingPath + 1, path.c_str() + 1, path.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    stagingPath[0] = path[0];
    return true;
}

void ForgetStaging() { stagingPath[0] = 0; }

// dir + "/%05d.png" without the heap, for the handler. Returns false when it
// does not fit.
bool FrameNameInPlace(char* out, size_t size, const char* dir, int i) {
    char digits[16];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(i); v || n < 5; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    const size_t length = std::strlen(dir);
    if (length + 1 + static_cast<size_t>(n) + 4 + 1 > size) return false;
    char* p = out;
    std::memcpy(p, dir, length);
    p += length;
    *p++ = '/';
    while (n) *p++ = digits[--n];
    std::memcpy(p, ".png", 5);
    return true;
}

std::string FrameName(const std::string& dir, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05d.png", i);
    return dir + name;
}

void RemoveStaging() {
    if (!stagingPath[0]) return;
    if (!stagingIsFolder) {
        ::unlink(stagingPath);
        return;
    }
    char name[sizeof stagingPath + 32];
    for (int i = 0; i < stagingFrames; ++i)
        if (FrameNameInPlace(name, sizeof name, stagingPath, i)) ::unlink(name);
    ::rmdir(stagingPath);
}

// Before the recording begins, a place that takes no file is the user's to mend.
Failure UnwritablePlace(const std::string& output) {
    return BadInput("cannot write " + output + ": " + std::strerror(errno));
}

// ------------------------------------------------------------ signals

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
struct sigaction previous[NSIG];
sigset_t handled;
volatile pid_t writer = 0;  // the thread that writes the output

// Every signal whose default action ends the process (the real-time ones too).
template <class F>
void ForEachEndingSignal(F f) {
    static const int kNamed[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                                 SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
                                 SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSYS};
    for (int s : kNamed) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

bool IsFault(int sig, const siginfo_t* info) {
    for (int f : kFaults)
        if (sig == f) return info->si_code > 0;  // raised by the kernel for this thread's own instruction
    return false;
}

void OnSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const pid_t pid = ::getpid();
    const bool onWriter = static_cast<pid_t>(::syscall(SYS_gettid)) == writer;
    // A signal for the whole process that landed on one of the program's
    // threads goes to the writing thread, which cannot then add a frame
    // while the staging folder is emptied. A fault or a thread's own raise()
    // (abort() among them) is handled where it happened.
    const bool raisedHere = info->si_code == SI_TKILL && info->si_pid == pid;
    if (!onWriter && !IsFault(sig, info) && !raisedHere) {
        ::syscall(SYS_tgkill, pid, writer, sig);
        errno = savedErrno;
        return;
    }
    RemoveStaging();
    ForgetStaging();
    // The signal is blocked while this runs: raised again, it arrives as
    // soon as the handler returns, under the action it had before.
    ::sigaction(sig, &previous[sig], nullptr);
    ::raise(sig);
    errno = savedErrno;
}

}  // namespace

std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string StagingPath(const std::string& output) {
    const std::string p = WithoutSlash(output);
    const size_t slash = p.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    return dir + ".zenthor-record-" + std::to_string(::getpid()) + ".partial";
}

void RemoveStaleStaging(const std::string& output) {
    const std::string p = WithoutSlash(output);
    const size_t slash = p.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;  // the output's own checks say why, if it matters
    static const char kPrefix[] = ".zenthor-record-", kSuffix[] = ".partial";
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const size_t pre = sizeof kPrefix - 1, suf = sizeof kSuffix - 1;
        if (name.size() <= pre + suf || name.compare(0, pre, kPrefix) != 0 ||
            name.compare(name.size() - suf, suf, kSuffix) != 0)
            continue;
        const std::string digits = name.substr(pre, name.size() - pre - suf);
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) stale.push_back(dir + name);
    }
    ::closedir(d);
    for (const std::string& path : stale) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlink(path.c_str());
            continue;
        }
        // Only what a recorder puts there: frames; anything else keeps the folder.
        if (DIR* f = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(f)) {
                const std::string name = e->d_name;
                if (name.size() == 9 && name.compare(5, 4, ".png") == 0 && name.find_first_not_of("0123456789") == 5)
                    ::unlink((path + "/" + name).c_str());
            }
            ::closedir(f);
        }
        ::rmdir(path.c_str());
    }
}

Failure WriteFailure(const std::string& output, const std::string& why) {
    return Failure(1, "cannot write " + output + ": " + why);
}

StagedFile::StagedFile(const std::string& output) : output_(output), staging_(StagingPath(output)) {
    // Noted before it exists, so that no signal finds it there unnoted.
    errno = ENAMETOOLONG;
    const int fd = NoteStaging(staging_, false)
                       ? ::open(staging_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                       : -1;
    if (fd < 0) {
        const Failure failure = UnwritablePlace(output_);
        ForgetStaging();
        throw failure;
    }
    ::close(fd);
}

StagedFile::~StagedFile() {
    ForgetStaging();
    if (!committed_) ::unlink(staging_.c_str());
}

void StagedFile::Write(const void* data, size_t size) {
    std::FILE* f = std::fopen(staging_.c_str(), "wb");
    if (!f) throw WriteFailure(output_, std::strerror(errno));
    const bool written = std::fwrite(data, 1, size, f) == size;
    int error = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && !closed) error = errno;
    if (!written || !closed) throw WriteFailure(output_, std::strerror(error));
}

void StagedFile::Commit() {
    if (std::rename(staging_.c_str(), output_.c_str()) != 0) throw WriteFailure(output_, std::strerror(errno));
    committed_ = true;
    ForgetStaging();
}

StagedFolder::StagedFolder(const std::string& output) : output_(WithoutSlash(output)), staging_(StagingPath(output)) {
    errno = ENAMETOOLONG;
    if (!NoteStaging(staging_, true) || ::mkdir(staging_.c_str(), 0777) != 0) {
        const Failure failure = UnwritablePlace(output_);
        ForgetStaging();
        throw failure;
    }
}

StagedFolder::~StagedFolder() {
    ForgetStaging();
    if (committed_) return;
    for (int i = 0; i < count_; ++i) ::unlink(FrameName(staging_, i).c_str());
    ::rmdir(staging_.c_str());
}

std::string StagedFolder::NextFrame() {
    const std::string name = FrameName(staging_, count_);
    stagingFrames = ++count_;  // before the file exists, so that a signal never misses it
    return name;
}

void StagedFolder::Commit() {
    // rename() takes the place of a missing or empty folder.
    if (std::rename(staging_.c_str(), output_.c_str()) != 0) throw WriteFailure(output_, std::strerror(errno));
    committed_ = true;
    ForgetStaging();
}

void RemoveStagingOnSignals() {
    writer = static_cast<pid_t>(::syscall(SYS_gettid));
    sigemptyset(&handled);
    ForEachEndingSignal([](int s) {
        struct sigaction now;
        if (::sigaction(s, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL)
            sigaddset(&handled, s);
    });
    ForEachEndingSignal([](int s) {
        if (!sigismember(&handled, s)) return;
        struct sigaction action {};
        action.sa_sigaction = OnSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        action.sa_mask = handled;  // one handler at a time
        ::sigaction(s, &action, &previous[s]);
    });
}

}  // namespace record
