/*
 * Builds XImages whose pixels lie in System V shared memory that the X server attaches too, and
 * takes them down again. SpareSegment holds at most one segment ready for such an image, made by
 * its thread in Start or handed back by DestroySharedImage through Adopt. CreateSharedImage takes
 * that segment when it is large enough and otherwise makes its own. The thread writes the spare's
 * fields without a lock, so the methods that use them after Start call Join first.
 */
#include "x11_shm.h"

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

// Every page mapped in one call, not a fault apiece as the server or we
// first touch it. Older kernels refuse; then the faults it is.
void Populate(char* addr, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    madvise(addr, bytes, MADV_POPULATE_WRITE);
#else
    (void)addr, (void)bytes;
#endif
}

}  // namespace

SpareSegment::~SpareSegment() {
    Join();
    if (addr_) shmdt(addr_);
}

void SpareSegment::Start(size_t bytes, int width, int height) {
    // Does nothing while a thread is unjoined or a segment is held. After a failed attempt has
    // been joined, or after Take, it can start again.
    if (thread_.joinable() || addr_ || bytes == 0) return;
    bytes_ = bytes;
    width_ = width;
    height_ = height;
    thread_ = std::thread([this] {
        const int id = shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
        if (id < 0) return;
        void* addr = shmat(id, nullptr, 0);
        // Marked before the attach is checked, so a failed shmat leaves no segment behind either;
        // an attached one lives on until its last detach.
        shmctl(id, IPC_RMID, nullptr);
        if (addr == reinterpret_cast<void*>(-1)) return;
        Populate(static_cast<char*>(addr), bytes_);
        shmid_ = id;
        addr_ = static_cast<char*>(addr);
    });
}

void SpareSegment::Join() {
    if (thread_.joinable()) thread_.join();
}

void SpareSegment::Adopt(int shmid, char* addr, size_t bytes, int width, int height) {
    Join();
    if (addr_) shmdt(addr_);
    shmid_ = shmid;
    addr_ = addr;
    // The size of the image, which may be less than the segment's when that image took a larger
    // spare: the room is understated, never overstated.
    bytes_ = bytes;
    width_ = width;
    height_ = height;
}

bool SpareSegment::Fits(int width, int height, int* spareWidth, int* spareHeight) {
    Join();
    // Both sides must fit, not just the area: a spare of 3840 x 2160 refuses 1080 x 3840, though
    // that has fewer pixels.
    if (!addr_ || width > width_ || height > height_) return false;
    *spareWidth = width_;
    *spareHeight = height_;
    return true;
}

bool SpareSegment::Take(size_t bytes, int* shmid, char** addr) {
    Join();
    if (!addr_ || bytes > bytes_) return false;
    *shmid = shmid_;
    *addr = addr_;
    // Forgetting the address passes the detach to the taker: the destructor leaves the segment
    // alone, and a second Take fails.
    addr_ = nullptr;
    shmid_ = -1;
    return true;
}

size_t SharedImageBytes(Display* display, Visual* visual, int depth, int width, int height) {
    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return 0;
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
    XDestroyImage(image);
    return bytes;
}

XImage* CreateSharedImage(Display* display, Visual* visual, int depth, int width, int height, bool readOnly,
                          XShmSegmentInfo* shm, SpareSegment* spare) {
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
    const bool spared = spare && spare->Take(bytes, &shm->shmid, &image->data);
    if (!spared) {
        shm->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shm->shmid < 0) {
            XDestroyImage(image);
            return nullptr;
        }
        image->data = static_cast<char*>(shmat(shm->shmid, nullptr, 0));
    }
    shm->shmaddr = image->data;
    shm->readOnly = readOnly ? True : False;
    // A server on another machine refuses the attach, and says so only
    // asynchronously: one round trip, once per image.
    XSync(display, False);
    // Cleared after the sync, so errors of earlier requests have gone to the previous handler and
    // cannot count as a refused attach.
    g_attachFailed = false;
    int (*old)(Display*, XErrorEvent*) = XSetErrorHandler(CatchAttachError);
    const bool ok = image->data != reinterpret_cast<char*>(-1) && XShmAttach(display, shm);
    XSync(display, False);
    XSetErrorHandler(old);
    if (!spared) shmctl(shm->shmid, IPC_RMID, nullptr);  // gone once both sides detach
    if (!ok || g_attachFailed) {
        // A spare taken for this image is detached here too, not given back.
        if (image->data != reinterpret_cast<char*>(-1)) shmdt(image->data);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    if (!spared) Populate(image->data, bytes);
    return image;
}

void DestroySharedImage(Display* display, XImage* image, XShmSegmentInfo* shm, SpareSegment* keep) {
    XShmDetach(display, shm);
    if (keep) {
        keep->Adopt(shm->shmid, shm->shmaddr, static_cast<size_t>(image->bytes_per_line) * image->height, image->width,
                    image->height);
    } else {
        shmdt(shm->shmaddr);
    }
    XDestroyImage(image);  // the XImage only: its data is the segment
}

}  // namespace host::sdl
