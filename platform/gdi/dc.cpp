// Device contexts: the display DC over the host's desktop, memory DCs, buffer
// DCs over surfaces and window stores, their attributes, and the bitmaps
// that memory DCs draw into (DIB sections and compatible bitmaps).
#include <atomic>
#include <cstring>
#include <mutex>

#include "../host/host.h"
#include "gdi_internal.h"

namespace gdi {
namespace {

// With no host installed the answer is 32-bit BGRX, so a memory DC can still be made for a null DC
// handle.
px::Format ScreenFormat() {
    return host::Installed() ? px::FormatForBits(host::Get().GetDesktop().bitsPerPixel) : px::Format::BGRX32;
}

// A display DC whose desktop could not be read is a failed grab. The program
// checks one failure of its snapshot, the bitmap it makes next, so the next
// DIB section fails once; nothing else is told.
std::atomic<bool> grabFailed{false};

// Width and height of any bitmap this layer makes; beyond it a request is refused.
constexpr int kMaxSide = 16384;

// Makes a zero-filled bitmap and hands it to the Bitmaps table, returning its handle, or null for
// a refused size or failed allocation. Row 0 is the top of the picture in both layouts; the
// direction is carried by the sign of the pitch, so drawing code need not ask which one it has.
HBITMAP MakeBitmap(int width, int height, px::Format format, bool bottomUp, bool dib) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    const int pitch = px::PitchFor(width, format);
    const size_t bytes = static_cast<size_t>(pitch) * height;
    // The nothrow form turns a failed allocation into the null return below instead of an
    // exception crossing the API call, and the trailing () clears the pixels.
    bitmap->memory.reset(new (std::nothrow) uint8_t[bytes]());
    if (!bitmap->memory) return nullptr;
    bitmap->buffer.width = width;
    bitmap->buffer.height = height;
    bitmap->buffer.format = format;
    if (bottomUp) {
        // Bottom-up memory holds the lowest picture row first, so bits points at the last stored
        // row and the pitch steps backwards. With height 3 and pitch 8, row 0 is at memory + 16
        // and row 2 at memory + 0.
        bitmap->buffer.pitch = -pitch;
        bitmap->buffer.bits = bitmap->memory.get() + static_cast<size_t>(height - 1) * pitch;
    } else {
        bitmap->buffer.pitch = pitch;
        bitmap->buffer.bits = bitmap->memory.get();
    }
    bitmap->bitsPixel = px::BitsPerPixel(format);
    bitmap->dibSection = dib;
    return Bitmaps().Add<HBITMAP>(std::move(bitmap));
}

// The last capture gdi took, and from which backend.
struct Capture {
    // Guards the three fields below, which must change together.
    std::mutex mutex;
    // The backend that owns buffer. It is compared with the installed host before buffer is used,
    // so a pointer from a replaced host is not followed.
    const host::Backend* backend = nullptr;
    const px::Buffer* buffer = nullptr;
    int displayDCs = 0;  // open; the last one deleted gives the capture back
};
// Allocated once and not destroyed, so DCs handled late in process exit still find a live mutex.
Capture& LastCapture() {
    static auto* capture = new Capture;
    return *capture;
}

}  // namespace

// Points a display DC at the capture now held. If that was given back, or belongs to another
// backend, the DC gets an empty target and no clip rectangles, so loops over its clips touch no
// pixels.
void RefreshDisplay(DC& dc) {
    Capture& c = LastCapture();
    std::lock_guard<std::mutex> lock(c.mutex);
    const px::Buffer* now = host::Installed() && &host::Get() == c.backend ? c.buffer : nullptr;
    if (!now) {
        dc.target = px::Buffer();
        dc.clips.clear();
        return;
    }
    // Clips are rebuilt when the address, size, pitch or format differs; an unchanged capture
    // leaves the DC's clip list as it stands.
    if (dc.target.bits != now->bits || dc.target.width != now->width || dc.target.height != now->height ||
        dc.target.pitch != now->pitch || dc.target.format != now->format) {
        dc.target = *now;
        ClipToTarget(dc);
    }
}

// Wraps pixels owned by someone else in a DC; target's memory must outlive its use here. A null
// clip or a count of zero or less means the whole target, but a list lying wholly outside it
// leaves no clips rather than falling back to the whole.
HDC CreateBufferDC(const px::Buffer& target, int originX, int originY, const RECT* clip, int clipCount,
                   px::Damage* damage) {
    auto dc = std::make_unique<DC>();
    dc->kind = DC::Kind::Buffer;
    dc->target = target;
    dc->damage = damage;
    dc->originX = originX;
    dc->originY = originY;
    dc->compatFormat = target.format;
    InitDefaults(*dc);
    if (!clip || clipCount <= 0) {
        ClipToTarget(*dc);
    } else {
        const px::Rect whole{0, 0, target.width, target.height};
        for (int i = 0; i < clipCount; ++i) {
            // Clips are in target pixels and are cut to it, so drawing inside them stays in the
            // buffer. On a 100 x 50 target, {-10, 40, 30, 80} becomes {0, 40, 30, 50}.
            px::Rect r = px::Intersect(px::Rect{clip[i].left, clip[i].top, clip[i].right, clip[i].bottom}, whole);
            if (!px::Empty(r)) dc->clips.push_back(r);
        }
    }
    return DCs().Add<HDC>(std::move(dc));
}

// Removes buffer DCs alone; null, unknown handles and the other kinds are left as they are.
void ReleaseBufferDC(HDC dc) {
    if (DC* d = dc ? DCs().Get(dc) : nullptr; d && d->kind == DC::Kind::Buffer) DCs().Remove(dc);
}

void ParkBufferDC(HDC dc) {
    // The DC stays in the table under the same handle, which is what lets ReuseBufferDC revive it.
    if (DC* d = FindDC(dc); d && d->kind == DC::Kind::Buffer) d->parked = true;
}

// Revives a parked buffer DC for a new target under its old handle. False means the handle was not
// a parked buffer DC and nothing was changed, so the caller has to make one with CreateBufferDC.
bool ReuseBufferDC(HDC dc, const px::Buffer& target, px::Damage* damage) {
    DC* d = dc ? DCs().Get(dc) : nullptr;
    if (!d || d->kind != DC::Kind::Buffer || !d->parked) return false;
    d->target = target;
    d->damage = damage;
    d->originX = d->originY = 0;
    d->viewportX = d->viewportY = 0;
    d->compatFormat = target.format;
    d->bitmap = nullptr;
    InitDefaults(*d);
    // This object has had a user before, so colours, modes and position are put back explicitly;
    // otherwise the last user's settings would show up in the next one's drawing.
    d->textColour = 0x000000;
    d->bkColour = 0xFFFFFF;
    d->bkMode = OPAQUE;
    d->stretchMode = BLACKONWHITE;
    d->position = POINT{0, 0};
    ClipToTarget(*d);
    d->parked = false;
    return true;
}

}  // namespace gdi

using namespace gdi;

// Captures the desktop and opens a DC over it. The pixels stay the backend's; DeleteDC gives them
// back when the last display DC goes.
HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) {
    if (!driver || std::strcmp(driver, "DISPLAY") != 0 || !host::Installed()) return nullptr;
    const px::Buffer* desktop = host::Get().CaptureDesktop();
    if (!desktop || !desktop->bits) {
        // Picked up by the next well-formed CreateDIBSection call. Relaxed order is enough, as the
        // flag publishes no other data.
        grabFailed.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    {
        Capture& c = LastCapture();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.backend = &host::Get();
        c.buffer = desktop;
        ++c.displayDCs;
    }
    auto dc = std::make_unique<DC>();
    dc->kind = DC::Kind::Display;
    dc->target = *desktop;
    dc->compatFormat = desktop->format;
    InitDefaults(*dc);
    ClipToTarget(*dc);
    return DCs().Add<HDC>(std::move(dc));
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
    px::Format format;
    if (dc) {
        DC* d = FindDC(dc);
        if (!d) return nullptr;
        // A memory DC passes on the format it was made for, not that of its target, which may be
        // just the default bitmap.
        format = d->kind == DC::Kind::Memory ? d->compatFormat : d->target.format;
    } else {
        format = ScreenFormat();
    }
    auto memory = std::make_unique<DC>();
    memory->kind = DC::Kind::Memory;
    memory->compatFormat = format;
    memory->bitmap = DefaultBitmap();
    // Copies the buffer description, not the pixels: the DC draws into the default bitmap's memory
    // until another bitmap is selected.
    memory->target = Bitmaps().Get(memory->bitmap)->buffer;
    InitDefaults(*memory);
    ClipToTarget(*memory);
    return DCs().Add<HDC>(std::move(memory));
}

BOOL WINAPI DeleteDC(HDC dc) {
    DC* d = FindDC(dc);
    if (!d) return FALSE;
    // The bitmap outlives the DC, so its back reference is cleared; left in place it would name a
    // handle that no longer exists.
    if (d->kind == DC::Kind::Memory)
        if (Bitmap* b = Bitmaps().Get(d->bitmap); b && b->selectedInto == dc) b->selectedInto = nullptr;
    if (d->kind == DC::Kind::Display) {
        Capture& c = LastCapture();
        std::lock_guard<std::mutex> lock(c.mutex);
        // The count drops even if the host has changed, since the decrement is tested first. With
        // two display DCs open, the first deletion goes 2 to 1 and keeps the capture; the second
        // reaches 0 and releases it.
        if (--c.displayDCs == 0 && host::Installed() && &host::Get() == c.backend) {
            // Cleared before the release and under the lock, so RefreshDisplay cannot pick up a
            // buffer that has been given back.
            c.buffer = nullptr;
            host::Get().ReleaseDesktop();
        }
    }
    return DCs().Remove(dc) ? TRUE : FALSE;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    DC* d = FindDC(dc);
    if (!d) return 0;
    int width = d->target.width, height = d->target.height;
    int bits = px::BitsPerPixel(d->kind == DC::Kind::Memory ? d->compatFormat : d->target.format);
    if (d->kind == DC::Kind::Memory && host::Installed()) {
        // A memory DC answers for the screen it is compatible with.
        host::Desktop desktop = host::Get().GetDesktop();
        // A fresh memory DC has a 1 x 1 target, yet on a 1024 x 768 desktop HORZRES gives 1024.
        // The bit depth still comes from the DC's own compatFormat.
        width = desktop.width;
        height = desktop.height;
    }
    switch (index) {
    case HORZRES: return width;
    case VERTRES: return height;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    // Cleared first, so every refusal below leaves the caller with a null pixel pointer.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
    if (dc && !FindDC(dc)) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0) return nullptr;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return nullptr;
    if (h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) return nullptr;
    // Must come before the negation further down: the most negative int has no positive
    // counterpart.
    if (h.biHeight < -kMaxSide || h.biHeight > kMaxSide) return nullptr;
    // The exchange reads and clears the flag in one step, so one failed grab fails one request. It
    // follows the argument checks, so a malformed request does not use the flag up.
    if (grabFailed.exchange(false, std::memory_order_relaxed)) return nullptr;
    if (host::Installed() && host::Get().ShouldFail(host::Fault::CreateDIBSection)) return nullptr;
    const bool bottomUp = h.biHeight > 0;
    const int height = bottomUp ? h.biHeight : -h.biHeight;
    HBITMAP bitmap = MakeBitmap(h.biWidth, height, px::FormatForBits(h.biBitCount), bottomUp, true);
    if (bitmap && bits) {
        // The caller expects the lowest address of the pixel memory. For a bottom-up section that
        // is the last picture row, since buffer.bits points at the top one.
        Bitmap* b = Bitmaps().Get(bitmap);
        *bits = bottomUp ? b->buffer.Row(height - 1) : b->buffer.bits;
    }
    return bitmap;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    DC* d = FindDC(dc);
    if (!d) return nullptr;
    // A memory DC still holding its 1 x 1 bitmap makes bitmaps of the screen's format.
    const bool bare = d->kind == DC::Kind::Memory && d->bitmap == DefaultBitmap();
    // Once a real bitmap is selected its format wins: a DC made for a 32-bit screen but holding a
    // 16-bit bitmap yields 16-bit bitmaps.
    const px::Format format = bare ? d->compatFormat : d->target.format;
    return MakeBitmap(width, height, format, false, false);
}

int WINAPI SetStretchBltMode(HDC dc, int mode) {
    DC* d = FindDC(dc);
    // A mode out of range changes nothing and returns 0, which is not a valid mode and so cannot
    // be taken for a previous one.
    if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int previous = d->stretchMode;
    d->stretchMode = mode;
    return previous;
}

int WINAPI GetStretchBltMode(HDC dc) {
    DC* d = FindDC(dc);
    return d ? d->stretchMode : 0;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
    DC* d = FindDC(dc);
    if (!d) return CLR_INVALID;
    COLORREF previous = d->textColour;
    // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, the error
    // return.
    d->textColour = colour & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC dc) {
    DC* d = FindDC(dc);
    return d ? d->textColour : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
    DC* d = FindDC(dc);
    if (!d) return CLR_INVALID;
    COLORREF previous = d->bkColour;
    d->bkColour = colour & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC dc) {
    DC* d = FindDC(dc);
    return d ? d->bkColour : CLR_INVALID;
}

int WINAPI SetBkMode(HDC dc, int mode) {
    DC* d = FindDC(dc);
    if (!d || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

int WINAPI GetBkMode(HDC dc) {
    DC* d = FindDC(dc);
    return d ? d->bkMode : 0;
}

BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    DC* d = FindDC(dc);
    if (!d) return FALSE;
    if (previous) *previous = {d->viewportX, d->viewportY};
    d->viewportX = x;
    d->viewportY = y;
    return TRUE;
}
