// The portal's screenshot as the program takes it, for the Wayland tests:
//   portal_probe SILENCE_MS OUT.ppm [PATIENCE_MS]
// prints "ok WIDTHxHEIGHT" and writes the picture, or "fail KIND: WHY"
// (exit code 1).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/sdl/portal_screenshot.h"

// Takes one screenshot through TakePortalScreenshot and turns the result into a line on stdout, an
// exit code and, on success, a binary PPM file. The file is opened only after the screenshot has
// succeeded, so a failed request leaves an existing file as it was.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: portal_probe SILENCE_MS OUT.ppm [PATIENCE_MS]\n");
        return 2;
    }
    px::OwnedBuffer picture;
    std::string why;
    host::sdl::PortalRequest request;
    request.silenceMs = std::atoi(argv[1]);
    // Without the argument the request keeps its own default patience.
    if (argc == 4) request.patienceMs = std::atoi(argv[3]);
    request.maxWidth = request.maxHeight = 8192;
    const host::sdl::PortalResult r = host::sdl::TakePortalScreenshot(request, &picture, &why);
    // Indexed by the enum's numeric value, so the names must stay in the order of PortalResult's
    // enumerators.
    static const char* const kKinds[] = {"ok", "no-portal", "refused", "timeout", "unreadable", "crashed", "failed"};
    if (r != host::sdl::PortalResult::Ok) {
        std::printf("fail %s: %s\n", kKinds[static_cast<int>(r)], why.c_str());
        return 1;
    }
    const px::Buffer& b = picture.view();
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::printf("fail output: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", b.width, b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint8_t* p = b.At(x, y);
            // The picture has blue first in memory, and PPM wants red first.
            const uint8_t rgb[3] = {p[2], p[1], p[0]};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
    std::printf("ok %dx%d\n", b.width, b.height);
    return 0;
}
