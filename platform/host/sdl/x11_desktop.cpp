#include "x11_desktop.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "x11_shm.h"

namespace host::sdl {
namespace {

bool g_windowError = false;
int CatchWindowError(Display*, XErrorEvent*) {
    g_windowError = true;
    return 0;
}

int LostConnection(Display*) {
    static const char kLine[] = "zenthor: the connection to the X display was lost\n";
    ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)n;
    _exit(1);
}

int ShiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}
int BitsOf(unsigned long mask) {
    int n = 0;
    for (; mask; mask >>= 1) n += mask & 1;
    return n;
}

}  // namespace

struct X11Desktop::Impl {
    Display* display = nullptr;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool shmAvailable = false;
    XShmSegmentInfo shm{};
    XImage* shmImage = nullptr;
    XImage* ownedImage = nullptr;  // from XGetImage, until Release
    SpareSegment spare;            // for the first capture, mapped meanwhile
};

std::unique_ptr<X11Desktop> X11Desktop::Open(const char** error) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *error = "cannot open the X display";
        return nullptr;
    }
    std::unique_ptr<X11Desktop> d(new X11Desktop);
    d->x_ = std::make_unique<Impl>();
    Impl& x = *d->x_;
    x.display = display;
    x.root = DefaultRootWindow(display);
    x.visual = DefaultVisual(display, DefaultScreen(display));
    x.depth = DefaultDepth(display, DefaultScreen(display));
    x.shmAvailable = XShmQueryExtension(display);
    XSelectInput(display, x.root, StructureNotifyMask);
    XWindowAttributes a;
    XGetWindowAttributes(display, x.root, &a);
    // Windows speaks of 32 bits per pixel where X has a depth of 24.
    d->desktop_ = {a.width, a.height, x.depth <= 16 ? 16 : 32};
    if (x.shmAvailable)
        x.spare.Start(SharedImageBytes(display, x.visual, x.depth, a.width, a.height), a.width, a.height);
    return d;
}

int X11Desktop::Depth() const { return x_->depth; }

X11Desktop::~X11Desktop() {
    if (x_) Release();
    if (x_ && x_->display) XCloseDisplay(x_->display);
}

void X11Desktop::ReleaseShm(SpareSegment* keep) {
    if (!x_ || !x_->shmImage) return;
    // Mapped page by page already, the segment may hold another image (the
    // presenter's staging image) instead of a new one mapped all over again.
    DestroySharedImage(x_->display, x_->shmImage, &x_->shm, keep);
    x_->shmImage = nullptr;
}

bool X11Desktop::AttachShm() {
    Impl& x = *x_;
    x.shmImage = CreateSharedImage(x.display, x.visual, x.depth, desktop_.width, desktop_.height, false, &x.shm,
                                   &x.spare);
    return x.shmImage != nullptr;
}

const px::Buffer* X11Desktop::Capture() {
    Impl& x = *x_;
    Release();
    XImage* image = nullptr;
    if (x.shmAvailable) {
        if (!AttachShm()) x.shmAvailable = false;
        if (x.shmImage && XShmGetImage(x.display, x.root, x.shmImage, 0, 0, AllPlanes)) image = x.shmImage;
    }
    if (!image) {
        ReleaseShm();
        image = x.ownedImage = XGetImage(x.display, x.root, 0, 0, desktop_.width, desktop_.height, AllPlanes, ZPixmap);
    }
    if (!image) return nullptr;

    const px::Format format = desktop_.bitsPerPixel == 16 ? px::Format::RGB565 : px::Format::BGRX32;
    const bool native32 = format == px::Format::BGRX32 && image->bits_per_pixel == 32 &&
                          image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                          image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    const bool native16 = format == px::Format::RGB565 && image->bits_per_pixel == 16 &&
                          image->byte_order == LSBFirst && image->red_mask == 0xF800 &&
                          image->green_mask == 0x07E0 && image->blue_mask == 0x001F;
    if (native32 || native16) {
        // The image itself is the layer's buffer: nothing copied, nothing cleared.
        view_ = px::Buffer{image->width, image->height, image->bytes_per_line, format,
                           reinterpret_cast<uint8_t*>(image->data)};
        return &view_;
    }
    // Any other visual: pixel by pixel through its masks.
    pixels_.Reset(image->width, image->height, format);
    const px::Buffer& out = pixels_.view();
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    int shift[3], bits[3];
    for (int i = 0; i < 3; ++i) shift[i] = ShiftOf(masks[i]), bits[i] = BitsOf(masks[i]);
    for (int y = 0; y < out.height; ++y) {
        for (int xx = 0; xx < out.width; ++xx) {
            unsigned long p = XGetPixel(image, xx, y);
            uint32_t c[3];
            for (int i = 0; i < 3; ++i) {
                uint32_t v = bits[i] ? static_cast<uint32_t>((p & masks[i]) >> shift[i]) : 0;
                c[i] = bits[i] >= 8 ? v >> (bits[i] - 8) : (bits[i] ? v * 255 / ((1u << bits[i]) - 1) : 0);
            }
            px::SetColorref(out, xx, y, c[0] | (c[1] << 8) | (c[2] << 16));
        }
    }
    ReleaseShm();
    if (x.ownedImage) XDestroyImage(x.ownedImage);
    x.ownedImage = nullptr;
    view_ = out;
    return &view_;
}

void X11Desktop::Release(SpareSegment* keep) {
    ReleaseShm(keep);
    if (x_->ownedImage) XDestroyImage(x_->ownedImage);
    x_->ownedImage = nullptr;
    pixels_ = px::OwnedBuffer();
    view_ = px::Buffer();
}

bool X11Desktop::PollChanged() {
    Impl& x = *x_;
    bool changed = false;
    while (XPending(x.display)) {
        XEvent e;
        XNextEvent(x.display, &e);
        if (e.type == ConfigureNotify && e.xconfigure.window == x.root &&
            (e.xconfigure.width != desktop_.width || e.xconfigure.height != desktop_.height)) {
            desktop_.width = e.xconfigure.width;
            desktop_.height = e.xconfigure.height;
            changed = true;
        }
    }
    return changed;
}

int X11Desktop::ConnectionFd() const { return ConnectionNumber(x_->display); }
bool X11Desktop::HasQueued() const { return XEventsQueued(x_->display, QueuedAlready) > 0; }

void X11Desktop::EndProcessOnLostConnection() { XSetIOErrorHandler(LostConnection); }

void X11Desktop::SetIcon(unsigned long window, const IconImage* images, int count) {
    Impl& x = *x_;
    const Atom icon = XInternAtom(x.display, "_NET_WM_ICON", False);
    // Width, height, then the pixels, image after image; Xlib wants a long
    // for each 32-bit item.
    std::vector<long> data;
    for (int i = 0; i < count; ++i) {
        const IconImage& im = images[i];
        if (im.width <= 0 || im.height <= 0 || !im.pixels) continue;
        data.push_back(im.width);
        data.push_back(im.height);
        for (int p = 0; p < im.width * im.height; ++p) data.push_back(static_cast<long>(im.pixels[p]));
    }
    if (data.empty()) {
        XDeleteProperty(x.display, window, icon);
    } else {
        XChangeProperty(x.display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
    XFlush(x.display);
}

bool X11Desktop::HasWindowManager() {
    Impl& x = *x_;
    const Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", False);
    // The root names the manager's check window, which names itself; a
    // manager that died leaves a stale name behind.
    auto checkWindow = [&](Window of, Window* out) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(x.display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                     &data) == Success &&
                  type == XA_WINDOW && format == 32 && count == 1 && data;
        if (ok) *out = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return ok;
    };
    Window named = 0, self = 0;
    if (!checkWindow(x.root, &named)) return false;
    XSync(x.display, False);
    g_windowError = false;
    int (*old)(Display*, XErrorEvent*) = XSetErrorHandler(CatchWindowError);
    bool alive = checkWindow(named, &self);
    XSync(x.display, False);
    XSetErrorHandler(old);
    return alive && !g_windowError && self == named;
}

}  // namespace host::sdl
