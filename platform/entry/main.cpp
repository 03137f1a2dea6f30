// The process entry of the real executable: the SDL host, then WinMain.
#include <cstdio>
#include <memory>

#include "../gdi/gdi.h"
#include "../host/host.h"
#include "../host/sdl/sdl_backend.h"
#include "../kernel/kernel.h"
#include "entry.h"

// Gates startup in order: command-line answers first, since they need no display, then
// descriptors, the SDL backend and fonts. A failed check returns 1 before WinMain runs.
int main(int argc, char** argv) {
    if (int code; entry::AnswerCommandLine(argc, argv, stdout, &code)) return code;
    // With a limit of 18 and 3 open, 15 are free, one short of the 16 needed.
    if (int limit = 0, free = 0; !entry::EnoughDescriptors(&limit, &free)) {
        std::fprintf(stderr, "zenthor: too few file descriptors: %d free of the limit of %d (ulimit -n), %d needed\n",
                     free, limit, entry::kDescriptorsNeeded);
        return 1;
    }
    std::unique_ptr<host::Backend> backend = host::sdl::CreateBackend();
    if (!backend) return 1;  // CreateBackend said why, in one line
    if (!gdi::AnyFontFace()) {
        std::fprintf(stderr,
                     "zenthor: no font: fontconfig finds no font face at all (a sans-serif face such as "
                     "Liberation Sans is needed)\n");
        return 1;
    }
    host::Install(std::move(backend));
    // WinMain's result becomes the exit code; the command line it gets is always empty.
    return WinMain(kernel::MainModule(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
}
