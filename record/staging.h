// Where an output grows until it is complete: a hidden name of its own in
// the output's folder (so the last rename stays on one file system and is
// atomic), short whatever the output is called, so that any name the file
// system takes for the output also leaves room for it. A failure removes
// it, and so does a signal that ends the process.
#pragma once

#include <string>

#include "failure.h"

namespace record {

// "dir/name" or "dir/name/" -> "dir/.zenthor-record-PID.partial".
std::string StagingPath(const std::string& output);
std::string WithoutSlash(std::string path);

// The staging files and folders that recorders ended by SIGKILL (or a
// power cut) left in the output's folder: those whose process is gone.
void RemoveStaleStaging(const std::string& output);

// What cannot be written, named as the user named it.
Failure WriteFailure(const std::string& output, const std::string& why);

// The staging file of a one-file output, made at once (a place that takes
// no file is the user's to mend before the recording starts) and removed
// unless committed.
class StagedFile {
public:
    explicit StagedFile(const std::string& output);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& staging() const { return staging_; }
    // Writes all of data into the staging file; a failure names the output.
    void Write(const void* data, size_t size);
    // Gives the staging file the output's name.
    void Commit();

private:
    std::string output_, staging_;
    bool committed_ = false;
};

// The staging folder of the PNG frames, which holds 00000.png, 00001.png, ...
class StagedFolder {
public:
    explicit StagedFolder(const std::string& output);
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // The next frame's file, counted from here on as one to remove.
    std::string NextFrame();
    void Commit();

private:
    std::string output_, staging_;
    int count_ = 0;
    bool committed_ = false;
};

// For every signal whose default action ends the process and that nobody
// handles or ignores yet: the staging file or folder is removed first, then
// the process dies by that signal as it would have. Call on the thread that
// writes the output, before other threads start; signals sent to the whole
// process are handled there, so no frame is written behind the removal.
void RemoveStagingOnSignals();

}  // namespace record
