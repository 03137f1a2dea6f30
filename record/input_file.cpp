/*
 * Opens a path without blocking, turns away what is not a regular file, and reads the rest through
 * stdio up to a size limit.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace record {

std::FILE* OpenInputFile(const std::string& what, const std::string& path) {
    const std::string where = what + " " + path + ": ";
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw BadInput(where + "cannot open it (" + std::strerror(errno) + ")");
    struct stat st;
    // Checks the descriptor already open, not the path again, so the answer holds for the very
    // file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw BadInput(where + "not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        throw BadInput(where + "cannot open it (" + std::strerror(errno) + ")");
    }
    // The caller owns the stream, and its fclose closes fd too.
    return f;
}

std::string ReadInputFile(const std::string& what, const std::string& path, size_t maxBytes) {
    std::FILE* f = OpenInputFile(what, path);
    std::string text;
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        text.append(block, n);
        // Keeps at most one block beyond the limit: with maxBytes 100000, a huge file stops at
        // 131072 bytes.
        if (text.size() > maxBytes) break;
    }
    // fread gives 0 at the end and on an error alike; ferror tells them apart, and must be asked
    // before fclose.
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) throw BadInput(what + " " + path + ": cannot read it");
    if (text.size() > maxBytes)
        throw BadInput(what + " " + path + ": larger than " + std::to_string(maxBytes >> 20) + " MiB");
    return text;
}

}  // namespace record
