#include "x_shm.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <cstddef>

namespace host::sdl {
namespace {

bool g_attachFailed = false;
int CatchAttachError(Display*, XErrorEvent*) {
    g_attachFailed = true;
    return 0;
}

}  // namespace

XImage* CreateSharedImage(Display* display, Visual* visual, int depth, int width, int height, bool readOnly,
                          XShmSegmentInfo* shm) {
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    shm->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (shm->shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    shm->shmaddr = image->data = static_cast<char*>(shmat(shm->shmid, nullptr, 0));
    shm->readOnly = readOnly ? True : False;
    // A server on another machine refuses the attach, and says so only
    // asynchronously: one round trip, once per image.
    XSync(display, False);
    g_attachFailed = false;
    int (*old)(Display*, XErrorEvent*) = XSetErrorHandler(CatchAttachError);
    const bool ok = image->data != reinterpret_cast<char*>(-1) && XShmAttach(display, shm);
    XSync(display, False);
    XSetErrorHandler(old);
    shmctl(shm->shmid, IPC_RMID, nullptr);  // gone once both sides detach
    if (!ok || g_attachFailed) {
        if (image->data != reinterpret_cast<char*>(-1)) shmdt(image->data);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
#ifdef MADV_POPULATE_WRITE
    // Every page mapped in one call, not a fault apiece as the server or we
    // first touch it (a desktop at 3840 x 2160 is 8100 pages). Older
    // kernels refuse; then the faults it is.
    madvise(image->data, static_cast<size_t>(image->bytes_per_line) * image->height, MADV_POPULATE_WRITE);
#endif
    return image;
}

void DestroySharedImage(Display* display, XImage* image, XShmSegmentInfo* shm) {
    XShmDetach(display, shm);
    XDestroyImage(image);  // the XImage only: its data is the segment
    shmdt(shm->shmaddr);
}

}  // namespace host::sdl
