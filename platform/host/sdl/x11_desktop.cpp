/*
 * Keeps one X connection, through which it measures the primary monitor, copies its pixels off the
 * root window and hears of changes to it. Open settles the depth and the Xwayland question once
 * and measures the monitors. PollChanged measures them again when notices arrive and updates
 * primary_ and desktop_, from which the next Capture takes its origin and size. Capture returns
 * view_, which points either into an X image held in Impl or into pixels_, so Release drops all of
 * these together.
 */
#include "x11_desktop.h"

#include <X11/extensions/Xrandr.h>

#include <cstring>

#include "x11_monitors.h"
#include "x11_shm.h"

namespace host::sdl {
namespace {

// Position of the mask's lowest set bit, 0 for an empty mask: 0xF800 gives 11. BitsOf counts 5 for
// the same mask, and Capture uses the pair to turn a masked pixel into a channel value.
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

// After Capture at most one of shmImage and ownedImage is set; both are null once the pixels were
// converted into pixels_.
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
    // From here on the destructor closes the connection.
    x.display = display;
    x.root = DefaultRootWindow(display);
    x.visual = DefaultVisual(display, DefaultScreen(display));
    x.depth = DefaultDepth(display, DefaultScreen(display));
    x.shmAvailable = XShmQueryExtension(display);
    // Brings the ConfigureNotify of a resized root, which PollChanged looks for.
    XSelectInput(display, x.root, StructureNotifyMask);
    SelectMonitorNotices(display);
    // The screen is the primary monitor; windows speak of 32 bits per pixel
    // where X has a depth of 24.
    d->xwayland_ = d->IsXwayland();
    // Needs xwayland_ set already, since it decides how the primary monitor is chosen.
    d->ReadMonitors();
    d->desktop_ = {d->primary_.Width(), d->primary_.Height(), x.depth <= 16 ? 16 : 32};
    const int w = d->desktop_.width, h = d->desktop_.height;
    if (x.shmAvailable) x.spare.Start(SharedImageBytes(display, x.visual, x.depth, w, h), w, h);
    return d;
}

// Queries the server twice, once for the choice and once for the list. primary_ may be cut to the
// root while monitors_ keeps the rects as listed, so primary_ need not equal any of them.
void X11Desktop::ReadMonitors() {
    primary_ = PrimaryMonitor(x_->display, xwayland_);
    monitors_.clear();
    for (const MonitorInfo& m : QueryMonitors(x_->display)) monitors_.push_back(m.rect);
}

int X11Desktop::Depth() const { return x_->depth; }

// Xwayland from 23.1 has an extension of its own; before it, only the names
// of its RandR outputs (XWAYLAND0, ...) tell.
bool X11Desktop::IsXwayland() const {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(x_->display, "XWAYLAND", &opcode, &event, &error)) return true;
    if (!XRRQueryExtension(x_->display, &event, &error)) return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(x_->display, x_->root);
    bool xwayland = false;
    for (int i = 0; res && i < res->noutput && !xwayland; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(x_->display, res, res->outputs[i]);
        xwayland = output && std::strncmp(output->name, "XWAYLAND", 8) == 0;
        if (output) XRRFreeOutputInfo(output);
    }
    if (res) XRRFreeScreenResources(res);
    return xwayland;
}

X11Desktop::~X11Desktop() {
    // The images go before the connection, which freeing a shared one still uses.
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
        // A segment that can't be made turns shared memory off for good; a failed XShmGetImage
        // only sends this one capture to XGetImage.
        if (!AttachShm()) x.shmAvailable = false;
        if (x.shmImage && XShmGetImage(x.display, x.root, x.shmImage, primary_.left, primary_.top, AllPlanes))
            image = x.shmImage;
    }
    if (!image) {
        ReleaseShm();
        image = x.ownedImage = XGetImage(x.display, x.root, primary_.left, primary_.top, desktop_.width,
                                         desktop_.height, AllPlanes, ZPixmap);
    }
    if (!image) return nullptr;

    const px::Format format = desktop_.bitsPerPixel == 16 ? px::Format::RGB565 : px::Format::BGRX32;
    // Depth alone does not settle the layout: pixel size, byte order and all three masks must
    // match before the image's memory can pass as a px::Buffer.
    const bool native32 = format == px::Format::BGRX32 && image->bits_per_pixel == 32 &&
                          image->byte_order == LSBFirst && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                          image->blue_mask == 0xFF;
    const bool native16 = format == px::Format::RGB565 && image->bits_per_pixel == 16 &&
                          image->byte_order == LSBFirst && image->red_mask == 0xF800 && image->green_mask == 0x07E0 &&
                          image->blue_mask == 0x001F;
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
                // Brings each channel to 8 bits. Wider ones lose their low bits (10 bits: 1023 >>
                // 2 = 255); narrower ones are scaled so that full stays full (5 bits: 31 gives
                // 255, 16 gives 16 * 255 / 31 = 131). A channel without bits is 0, which also
                // avoids dividing by zero.
                c[i] = bits[i] >= 8 ? v >> (bits[i] - 8) : (bits[i] ? v * 255 / ((1u << bits[i]) - 1) : 0);
            }
            // Red goes in the low byte and blue in the third, whatever the visual's own order.
            px::SetColorref(out, xx, y, c[0] | (c[1] << 8) | (c[2] << 16));
        }
    }
    // The pixels now live in pixels_, so neither kind of X image is needed any longer.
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
    // Must not outlive the image or pixels_, whose memory it may point into.
    view_ = px::Buffer();
}

bool X11Desktop::PollChanged() {
    Impl& x = *x_;
    bool changed = false;
    bool monitors = false;
    while (XPending(x.display)) {
        XEvent e;
        XNextEvent(x.display, &e);
        if (e.type == ConfigureNotify && e.xconfigure.window == x.root) {
            // Xlib's stored root size has to be current before ReadMonitors, because the choice of
            // the primary monitor reads it through DisplayWidth and DisplayHeight.
            XRRUpdateConfiguration(&e);
            monitors = true;
        } else if (IsMonitorNotice(x.display, e)) {
            monitors = true;
        }
    }
    // A root of another size, or a primary monitor moved, resized or gone:
    // the screen changed. The monitors are asked once for all the notices.
    if (monitors) {
        // ReadMonitors overwrites primary_, so the old rect is kept for the comparison. monitors_
        // stays refreshed even when the result is false, as when a second monitor appears beside
        // an unmoved primary.
        const px::Rect was = primary_;
        ReadMonitors();
        const px::Rect primary = primary_;
        primary_ = was;
        if (primary.left != primary_.left || primary.top != primary_.top || primary.right != primary_.right ||
            primary.bottom != primary_.bottom) {
            primary_ = primary;
            // Only the size follows; bitsPerPixel stays as Open set it. A capture already handed
            // out keeps its old size until the next one.
            desktop_.width = primary.Width();
            desktop_.height = primary.Height();
            changed = true;
        }
    }
    return changed;
}

int X11Desktop::ConnectionFd() const { return ConnectionNumber(x_->display); }
// Events Xlib has already read no longer make the socket readable, so waiting on ConnectionFd
// alone would miss them. QueuedAlready neither reads nor flushes.
bool X11Desktop::HasQueued() const { return XEventsQueued(x_->display, QueuedAlready) > 0; }

Display* X11Desktop::Connection() const { return x_->display; }

}  // namespace host::sdl
