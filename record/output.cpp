#include "output.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "failure.h"
#include "staging.h"
#include "writers.h"

namespace record {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsEmptyDirectory(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    ::closedir(d);
    return empty;
}

}  // namespace

OutputKind CheckOutput(const std::string& path) {
    if (path.empty()) throw BadInput("the output name is empty");
    const std::string p = WithoutSlash(path);
    const size_t slash = p.rfind('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : Lower(name.substr(dot));
    // "d.webp/" asks for a folder all the same.
    const bool fileName = path.back() != '/' && (ext == ".webp" || ext == ".gif");
    if (fileName && dot == 0)
        throw BadInput("output " + p + ": a name is needed before " + name + ", e.g. demo" + name);
    // A link is not followed: rename() would not put a folder in its place.
    struct stat st;
    const bool exists = ::lstat(p.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        // The name asks for one file: frames in it would be a surprise.
        if (fileName) throw BadInput("output " + p + " is a folder, where a " + ext + " file was named");
        if (!IsEmptyDirectory(p)) throw BadInput("output folder " + p + " is not empty");
        return OutputKind::Frames;
    }
    if (path.back() == '/' || dot == std::string::npos || dot == 0) {
        // The folder would take its place only at the end, after the whole recording.
        if (exists)
            throw BadInput("output " + p + " exists and is not a folder for PNG frames (name a .webp or .gif file)");
        return OutputKind::Frames;
    }
    if (ext == ".webp") return OutputKind::WebP;
    if (ext == ".gif") return OutputKind::Gif;
    throw BadInput("unknown output extension \"" + name.substr(dot) +
                   "\": use .webp, .gif, or a folder name for PNG frames");
}

std::unique_ptr<Output> MakeOutput(OutputKind kind, const std::string& path, int width, int height, bool compact,
                                   int jobs) {
    RemoveStaleStaging(path);
    switch (kind) {
    case OutputKind::WebP: return MakeWebpOutput(path, width, height, compact, jobs);
    case OutputKind::Gif: return MakeGifOutput(path, width, height, jobs);
    case OutputKind::Frames: break;
    }
    return MakePngFrames(path);
}

}  // namespace record
