// The arguments the process entry answers itself, before any display is
// opened: --help (or -h) and --version. The program proper takes no
// arguments, so everything else is ignored.
#include <cerrno>
#include <cstring>
#include <string>

#include "../res/res.h"
#include "entry.h"

namespace entry {
namespace {

const char kHelp[] =
    "Usage: zenthor [-h | --help | --version]\n"
    "\n"
    "Shows, harmlessly, what some computer viruses do to a screen: a snapshot of\n"
    "the desktop in a frame, and six effects to run on it. Needs an X11 display.\n"
    "\n"
    "  1 ... 6, left click on an effect   that effect alone; again: all off\n"
    "  right click on an effect           that effect beside the others\n"
    "  click elsewhere in the window      all off, the picture restored\n"
    "  F1, the ? button                   help (Enter, Escape or OK close it)\n"
    "  Alt+Enter                          full-screen or a window\n"
    "  F5                                 minimise\n"
    "  Escape, Alt+X                      quit\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and the licence, and exit\n";

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// "Zenthor 1.0.0.1", the copyright line from the version block, and the
// licence, which the block has no key for.
bool VersionText(std::string* out) {
    res::VersionInfo info;
    if (!res::EmbeddedVersionInfo(&info)) return false;
    const std::string* product = info.Find("ProductName");
    std::string name = product ? Trimmed(*product) : std::string();
    if (name.empty()) name = "Zenthor";
    *out = name + " " + res::DottedProductVersion(info) + "\n";
    if (const std::string* copyright = info.Find("LegalCopyright"); copyright && !copyright->empty())
        *out += *copyright + "\n";
    *out += "Released under the MIT licence. There is NO WARRANTY, to the extent permitted by law.\n";
    return true;
}

}  // namespace

bool AnswerCommandLine(int argc, char** argv, std::FILE* out, int* exitCode) {
    std::string answer;
    for (int i = 1; i < argc && answer.empty(); ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            answer = kHelp;
        } else if (std::strcmp(argv[i], "--version") == 0 && !VersionText(&answer)) {
            std::fputs("zenthor: the version block of the resources is damaged\n", stderr);
            *exitCode = 1;
            return true;
        }
    }
    if (answer.empty()) return false;
    std::fputs(answer.c_str(), out);
    // A full disk or a closed pipe is an error, not a silent success.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(stderr, "zenthor: cannot write: %s\n", std::strerror(errno));
        *exitCode = 1;
        return true;
    }
    *exitCode = 0;
    return true;
}

}  // namespace entry
