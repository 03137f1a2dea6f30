// A window of one colour on the desktop, for the snapshot tests:
//   colour_window TITLE RRGGBB WIDTH HEIGHT
// SDL's driver (SDL_VIDEODRIVER) makes it a native Wayland window or an X
// one. It stays until it is killed, drawing itself again when asked.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: colour_window TITLE RRGGBB WIDTH HEIGHT\n");
        return 2;
    }
    const unsigned long rgb = std::strtoul(argv[2], nullptr, 16);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "colour_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(argv[1], SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, std::atoi(argv[3]),
                                          std::atoi(argv[4]), SDL_WINDOW_BORDERLESS);
    if (!window) {
        std::fprintf(stderr, "colour_window: %s\n", SDL_GetError());
        return 1;
    }
    for (;;) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface) {
            SDL_FillRect(surface, nullptr,
                         SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
            SDL_UpdateWindowSurface(window);
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 500) && e.type == SDL_QUIT) break;
    }
    SDL_Quit();
    return 0;
}
