// Where an output grows until it is complete, and that nothing of it stays
// when the recording cannot finish: a file system that takes no more, a
// signal, a name as long as the file system allows.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include "run_support.h"

namespace zt {
namespace {

constexpr const char* kEffects = "0.2 Return; 0.3 key 1; 0.4 rclick 40,101";

// The longest names most file systems take, 255 bytes, and one between.
TEST(RecorderStaging, AnyNameTheFileSystemTakesWillDo) {
    const std::string dir = ScratchDir();
    const std::vector<std::string> names = {std::string(250, 'w') + ".webp", std::string(251, 'g') + ".gif",
                                            std::string(255, 'f'), std::string(245, 'v') + ".webp"};
    for (const std::string& name : names) {
        const RecorderRun run = RunRecorder({"--seconds", "0.2", dir + "/" + name});
        EXPECT_EQ(run.exitCode, 0) << name.size() << " bytes: " << run.err;
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Entries(dir), sorted);
    EXPECT_EQ(Entries(dir + "/" + names[2]).size(), 5u);  // 0.2 s at 25 frames a second
}

// A file system that takes no more, as a small limit on the size of a file
// shows it: one line that names the output and says why, exit code 1,
// nothing left behind.
TEST(RecorderStaging, AFullFileSystemIsOneLineAndLeavesNothing) {
    for (const char* name : {"out.webp", "out.gif", "frames"}) {
        const std::string dir = ScratchDir();
        const std::string output = dir + "/" + name;
        const RecorderRun run = RunRecorderLimited({"--input", kEffects, "--seconds", "1", output}, 8192, true);
        EXPECT_EQ(run.exitCode, 1) << name << ": " << run.err;
        EXPECT_EQ(run.err, "zenthor-record: cannot write " + output + ": File too large\n") << name;
        EXPECT_EQ(Entries(dir), std::vector<std::string>{}) << name;
    }
}

// Every signal whose default action ends the process ends it all the same,
// once the staging file or folder is gone.
TEST(RecorderStaging, ASignalThatEndsTheRecordingLeavesNothing) {
    const int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGVTALRM};
    for (const char* name : {"out.webp", "frames"}) {
        for (int sig : kSignals) {
            const std::string dir = ScratchDir();
            const pid_t pid = StartRecorder({"--input", kEffects, "--seconds", "3600", dir + "/" + name});
            // Under way: the staging is there (and for frames, some frames in it).
            bool started = false;
            for (int i = 0; i < 2000 && !started; ++i) {
                const std::vector<std::string> e = Entries(dir);
                started = !e.empty() && (name[0] != 'f' || Entries(dir + "/" + e[0]).size() >= 3);
                if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_TRUE(started) << name << ", " << strsignal(sig);
            ::kill(pid, sig);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
                << name << ", " << strsignal(sig) << ": status " << status;
            EXPECT_EQ(Entries(dir), std::vector<std::string>{}) << name << ", " << strsignal(sig);
        }
    }
}

// Waits until the recorder in dir has staged its output (and, for frames, some frames).
bool Staged(const std::string& dir, pid_t pid, bool frames) {
    const std::string staging = dir + "/.zenthor-record-" + std::to_string(pid) + ".partial";
    for (int i = 0; i < 2000; ++i) {
        if (::access(staging.c_str(), F_OK) == 0 && (!frames || Entries(staging).size() >= 3)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// SIGKILL leaves the staging behind; the next run in that folder removes
// what a dead recorder left and keeps a live one's.
TEST(RecorderStaging, WhatAKilledRecorderLeftTheNextRunRemoves) {
    const std::string dir = ScratchDir();
    // Both at once: either, starting, would remove the other's once it is dead.
    const pid_t dead[] = {StartRecorder({"--input", kEffects, "--seconds", "3600", dir + "/frames"}),
                          StartRecorder({"--input", kEffects, "--seconds", "3600", dir + "/out.webp"})};
    ASSERT_TRUE(Staged(dir, dead[0], true) && Staged(dir, dead[1], false));
    for (pid_t pid : dead) {
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    }
    ASSERT_EQ(Entries(dir).size(), 2u);
    const pid_t live = StartRecorder({"--seconds", "3600", dir + "/live"});
    ASSERT_TRUE(Staged(dir, live, true));
    const RecorderRun run = RunRecorder({"--seconds", "0.2", dir + "/short.gif"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Entries(dir),
              (std::vector<std::string>{".zenthor-record-" + std::to_string(live) + ".partial", "short.gif"}));
    ::kill(live, SIGTERM);
    ASSERT_EQ(::waitpid(live, nullptr, 0), live);
}

bool TakesSignal(pid_t pid, const std::string& thread, int sig) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/task/" + thread + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return !((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1);
    return false;
}

// A signal meant for the whole process may land on any of its threads,
// here on one of the program's, while frames are being written.
TEST(RecorderStaging, ASignalOnAnotherThreadLeavesNothing) {
    for (int round = 0; round < 3; ++round) {
        const std::string dir = ScratchDir();
        const pid_t pid = StartRecorder({"--input", kEffects, "--seconds", "3600", dir + "/frames"});
        std::vector<std::string> threads;
        for (int i = 0; i < 2000; ++i) {
            const std::vector<std::string> e = Entries(dir);
            threads = Entries("/proc/" + std::to_string(pid) + "/task");
            if (!e.empty() && Entries(dir + "/" + e[0]).size() >= 3 && threads.size() >= 2) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One of the program's threads (a sanitizer's own block every signal).
        std::string other;
        for (const std::string& t : threads)
            if (t != std::to_string(pid) && TakesSignal(pid, t, SIGTERM)) other = t;
        ASSERT_NE(other, "");
        ::syscall(SYS_tgkill, pid, std::stoi(other), SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        EXPECT_EQ(Entries(dir), std::vector<std::string>{}) << "round " << round;
    }
}

}  // namespace
}  // namespace zt
