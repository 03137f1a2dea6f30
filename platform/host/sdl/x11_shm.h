// Images in MIT-SHM segments, shared by the desktop capture and the presenter.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <thread>

namespace host::sdl {

// A segment made and mapped on a thread of its own while start-up goes on
// (mapping the 33 MB of a desktop at 3840 x 2160 takes some 20 ms), for the
// image that needs it later. Already marked for removal: it goes with the
// last detach, also if the process ends first. The server attaches it all
// the same (Linux allows an attach after the mark; MIT-SHM is local).
class SpareSegment {
public:
    SpareSegment() = default;
    SpareSegment(const SpareSegment&) = delete;
    SpareSegment& operator=(const SpareSegment&) = delete;
    ~SpareSegment();
    // Makes a segment for an image of width x height in bytes.
    void Start(size_t bytes, int width, int height);
    // Keeps a segment an image is done with, attached and mapped, for the next.
    void Adopt(int shmid, char* addr, size_t bytes, int width, int height);
    // Whether it has a segment made for an image of at least width x height
    // (after waiting for the thread), and that image's size.
    bool Fits(int width, int height, int* spareWidth, int* spareHeight);
    // The segment if it holds bytes, once; its detach is then the taker's.
    bool Take(size_t bytes, int* shmid, char** addr);

private:
    void Join();
    std::thread thread_;
    size_t bytes_ = 0;
    int width_ = 0, height_ = 0;
    int shmid_ = -1;
    char* addr_ = nullptr;
};

// A ZPixmap image in a segment the server has attached, or null: the system
// has no segment to give, or the server refuses (one on another machine).
// A spare segment big enough is taken instead of a new one.
XImage* CreateSharedImage(Display* display, Visual* visual, int depth, int width, int height, bool readOnly,
                          XShmSegmentInfo* shm, SpareSegment* spare = nullptr);
// The bytes of such an image (asks the server nothing).
size_t SharedImageBytes(Display* display, Visual* visual, int depth, int width, int height);
// Detaches the segment and frees the image with it; the segment, still
// mapped, goes to keep instead when given (for another image).
void DestroySharedImage(Display* display, XImage* image, XShmSegmentInfo* shm, SpareSegment* keep = nullptr);

}  // namespace host::sdl
