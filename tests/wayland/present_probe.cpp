// The wl_shm presenter on a native Wayland window of SDL's, for the Wayland
// tests:   present_probe
// shows a 64 x 48 picture of four quadrants at the largest whole scale in
// its window (320 x 240 where the compositor leaves it so), with black
// bars around it, then changes one 8 x 8 block to
// yellow through a dirty rect alone, then is hidden with a frame under way
// and shown again in cyan, and says what it did on stdout, line by line
// ("shown", "changed", "shown again"); it waits for "next" on stdin between
// the steps and ends at end of input.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/host/sdl/wayland_presenter.h"

namespace {

void Fill(const px::Buffer& b, px::Rect r, uint32_t bgrx) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) *reinterpret_cast<uint32_t*>(b.At(x, y)) = bgrx;
}

// Presents and lets the compositor answer for a while.
void Settle(host::sdl::WaylandPresenter& p) {
    for (int i = 0; i < 50; ++i) {
        SDL_PumpEvents();
        if (!p.Poll()) {
            std::printf("lost\n");
            std::exit(1);
        }
        SDL_Delay(10);
    }
}

}  // namespace

int main() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("fail: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("zenthor-present-probe", 0, 0, 320, 240, SDL_WINDOW_BORDERLESS);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        std::printf("fail: no Wayland window\n");
        return 1;
    }
    auto presenter = host::sdl::WaylandPresenter::Open(info.info.wl.display);
    if (!presenter) {
        std::printf("fail: no wl_shm\n");
        return 1;
    }
    presenter->Add(info.info.wl.surface);
    px::OwnedBuffer picture(64, 48, px::Format::BGRX32);
    const px::Buffer& b = picture.view();
    Fill(b, {0, 0, 32, 24}, 0xFF0000);
    Fill(b, {32, 0, 64, 24}, 0x00FF00);
    Fill(b, {0, 24, 32, 48}, 0x0000FF);
    Fill(b, {32, 24, 64, 48}, 0xFFFFFF);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const px::Placement at = px::Fit(64, 48, w, h);
    presenter->Present(info.info.wl.surface, w, h, w, h, at, b, nullptr, 0, nullptr, 0);
    Settle(*presenter);
    std::printf("shown %dx%d\n", w, h);
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 0;
    // Several frames in a row, faster than the compositor's frames: the
    // last one must be what stays.
    const px::Rect block{8, 8, 16, 16};
    for (uint32_t colour : {0x000000u, 0xFF00FFu, 0xFFFF00u}) {
        Fill(b, block, colour);
        presenter->Present(info.info.wl.surface, w, h, w, h, at, b, &block, 1, nullptr, 0);
    }
    Settle(*presenter);
    std::printf("changed\n");
    std::fflush(stdout);
    if (!std::getline(std::cin, line)) return 0;
    // Hidden while a frame waits for its callback, shown again: the next
    // frame is drawn all the same.
    const px::Rect whole{0, 0, 64, 48};
    Fill(b, whole, 0xFF00FF);
    presenter->Present(info.info.wl.surface, w, h, w, h, at, b, &whole, 1, nullptr, 0);
    SDL_HideWindow(window);
    presenter->Hidden(info.info.wl.surface);
    SDL_ShowWindow(window);
    Fill(b, whole, 0x00FFFF);
    presenter->Present(info.info.wl.surface, w, h, w, h, at, b, nullptr, 0, nullptr, 0);
    Settle(*presenter);
    std::printf("shown again\n");
    std::fflush(stdout);
    std::getline(std::cin, line);
    presenter->Remove(info.info.wl.surface);
    presenter.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
