// The process entry of the page: the desktop the page handed over, the web
// host, then WinMain. The page starts main once it has set the desktop.
#include <emscripten/emscripten.h>
#include <emscripten/stack.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../gdi/gdi.h"
#include "../host/host.h"
#include "../host/web/page.h"
#include "../host/web/web_backend.h"
#include "../kernel/kernel.h"

extern "C" char __global_base, __data_end, __heap_base;

// The lowest address that static data, this thread's stack and the heap
// use. Resource names below 64 KiB are numbers (IS_INTRESOURCE), and
// WebAssembly memory starts at 0: the link puts everything above 64 KiB
// (GLOBAL_BASE), and the page's tests read this to see that it stayed so.
extern "C" EMSCRIPTEN_KEEPALIVE uintptr_t zenthor_web_lowest_address() {
    uintptr_t lowest = reinterpret_cast<uintptr_t>(&__global_base);
    const uintptr_t others[] = {emscripten_stack_get_end(), reinterpret_cast<uintptr_t>(&__heap_base)};
    for (uintptr_t a : others)
        if (a < lowest) lowest = a;
    void* block = std::malloc(1);
    if (reinterpret_cast<uintptr_t>(block) < lowest) lowest = reinterpret_cast<uintptr_t>(block);
    std::free(block);
    return lowest;
}

// The page's picture for the desktop: RGBA rows, copied.
extern "C" EMSCRIPTEN_KEEPALIVE void zenthor_web_desktop(const uint8_t* rgba, int width, int height) {
    host::web::SetDesktop(rgba, width, height);
}

int main() {
    int code = 1;
    if (zenthor_web_lowest_address() < 0x10000) {
        std::fprintf(stderr, "zenthor: memory below 64 KiB is in use; resource numbers would be taken for names\n");
    } else if (std::unique_ptr<host::Backend> backend = host::web::CreateBackend(); !backend) {
        std::fprintf(stderr, "zenthor: the page gave no desktop picture\n");
    } else if (!gdi::AnyFontFace()) {
        std::fprintf(stderr, "zenthor: no font: the page embeds none\n");
    } else {
        host::Install(std::move(backend));
        code = WinMain(kernel::MainModule(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    }
    zenthor_page_ended(code);
    return code;
}
