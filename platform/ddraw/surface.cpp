// Surfaces. An off-screen surface is a px::OwnedBuffer with rows padded to
// four bytes (the padding stays zero: nothing here writes it). The primary
// surface owns no pixels: a copy onto it is handed to user/, which lands it in
// the clipper's window (windowed) or the exclusive window (full-screen).
//
// Loss: a surface outside system memory is lost while the display is lost,
// and after any loss of the display since it was created or restored (the
// display's loss count has grown). Restore brings it back empty.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "../gdi/gdi.h"
#include "../host/host.h"
#include "../user/user.h"
#include "ddraw_impl.h"

namespace ddraw {
namespace {

// Longest side of an off-screen surface: at 32 bits a row then takes 65536 bytes.
constexpr DWORD kMaxSide = 16384;

RECT WholeOf(int width, int height) { return RECT{0, 0, width, height}; }

// A non-empty rectangle lying wholly inside a width x height surface.
bool Inside(const RECT& r, int width, int height) {
    // Right and bottom are exclusive, so on a surface 510 wide a right edge of 510 passes and 511
    // fails.
    return !px::Empty(r) && r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Accepts a format only when depth and masks match one of the three exactly; 16 bits with 5-5-5
// masks is refused. On failure *out is untouched.
bool FormatFromDesc(const DDPIXELFORMAT& pf, px::Format* out) {
    if (pf.dwSize != sizeof(DDPIXELFORMAT) || !(pf.dwFlags & DDPF_RGB)) return false;
    px::Format format;
    switch (pf.dwRGBBitCount) {
    case 16: format = px::Format::RGB565; break;
    case 24: format = px::Format::BGR24; break;
    case 32: format = px::Format::BGRX32; break;
    default: return false;
    }
    DDPIXELFORMAT expected;
    DescribeFormat(format, &expected);
    if (pf.dwRBitMask != expected.dwRBitMask || pf.dwGBitMask != expected.dwGBitMask ||
        pf.dwBBitMask != expected.dwBBitMask || pf.dwRGBAlphaBitMask != 0) {
        return false;
    }
    *out = format;
    return true;
}

// Nearest-neighbour scaling of srcRect of src onto dstRect of dst, drawing
// only the part of dstRect inside clip (which lies inside dst).
void Stretch(const px::Buffer& dst, const RECT& dstRect, const RECT& clip, const px::Buffer& src, const RECT& srcRect) {
    // 64-bit, because the offset is multiplied by the source size before the division.
    const int64_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    const int64_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    for (int y = clip.top; y < clip.bottom; ++y) {
        // Offsets count from dstRect, not from clip, so clipping cuts the picture without shifting
        // its scale. With 4 source rows on 8 destination rows, row 5 reads 5 * 4 / 8 = 2. The last
        // offset is dh - 1, so the result stays below srcRect.bottom.
        const int sy = srcRect.top + static_cast<int>((y - dstRect.top) * sh / dh);
        for (int x = clip.left; x < clip.right; ++x) {
            const int sx = srcRect.left + static_cast<int>((x - dstRect.left) * sw / dw);
            px::Copy(dst, x, y, src, sx, sy, 1, 1);
        }
    }
}

}  // namespace

// Checks the whole description before allocating anything. *result starts as DDERR_INVALIDPARAMS,
// so the plain refusals just return null and only other failures set their own code. The caller
// adopts the surface.
Surface* Surface::Create(DirectDraw* parent, const DDSURFACEDESC2& desc, HRESULT* result) {
    *result = DDERR_INVALIDPARAMS;
    if (desc.dwSize != sizeof(DDSURFACEDESC2) || !(desc.dwFlags & DDSD_CAPS)) return nullptr;
    const DWORD caps = desc.ddsCaps.dwCaps;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return nullptr;

    const bool primary = caps & DDSCAPS_PRIMARYSURFACE;
    int width, height;
    // Stays in force for an off-screen surface that names no format, which then matches the
    // screen.
    px::Format format = user::ScreenFormat();
    if (primary) {
        // The primary surface is the screen: it takes no size or format.
        if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return nullptr;
        width = user::ScreenWidth();
        height = user::ScreenHeight();
    } else {
        // Both sides must be given; one alone is refused.
        if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return nullptr;
        if (desc.dwWidth == 0 || desc.dwHeight == 0 || desc.dwWidth > kMaxSide || desc.dwHeight > kMaxSide) {
            return nullptr;
        }
        width = static_cast<int>(desc.dwWidth);
        height = static_cast<int>(desc.dwHeight);
        if ((desc.dwFlags & DDSD_PIXELFORMAT) && !FormatFromDesc(desc.ddpfPixelFormat, &format)) {
            *result = DDERR_INVALIDPIXELFORMAT;
            return nullptr;
        }
    }

    Surface* surface = new (std::nothrow) Surface;
    if (!surface) {
        *result = DDERR_OUTOFMEMORY;
        return nullptr;
    }
    surface->parent_ = parent;
    surface->primary_ = primary;
    // The primary surface never counts as system memory, even if the caller asks for it, so it can
    // always be lost with the display.
    surface->systemMemory_ = !primary && (caps & DDSCAPS_SYSTEMMEMORY);
    // Without a request the memory is the display's.
    surface->caps_ = caps | (surface->systemMemory_ ? 0 : DDSCAPS_VIDEOMEMORY);
    surface->width_ = width;
    surface->height_ = height;
    surface->format_ = format;
    // The baseline for Lost: any later growth of the display's count makes this surface lost.
    surface->lossCount_ = user::DisplayLossCount();
    static std::atomic<uint64_t> ids{0};
    // A process-wide number starting at 1. Unlike an address, it does not come back when a surface
    // is deleted and another takes its place, so old marks are not mistaken for the new surface's.
    surface->id_ = ++ids;
    if (!primary) {
        // These allocations throw, unlike the nothrow new above, and no exception may leave
        // through the COM interface.
        try {
            surface->memory_.Reset(width, height, format);
            surface->damage_.Reset(width, height);
            // Nothing of this surface has been shown yet, so the first copy onto the screen must
            // treat all of it as changed.
            surface->damage_.AddAll();
        } catch (const std::bad_alloc&) {
            delete surface;
            *result = DDERR_OUTOFMEMORY;
            return nullptr;
        }
    }
    *result = DD_OK;
    return surface;
}

Surface::~Surface() {
    // The cached context draws into memory_, which is destroyed only after this body, so the
    // context goes first.
    if (cachedDC_) gdi::ReleaseBufferDC(cachedDC_);
    if (clipper_) clipper_->Release();
    // Takes the surface off the parent's list; the parent's destructor relies on this to finish
    // its loop.
    parent_->Forget(this);
}

HRESULT Surface::QueryInterface(REFIID iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!SameIid(iid, kIID_IDirectDrawSurface7) && !SameIid(iid, kIID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectDrawSurface7*>(this);
    return DD_OK;
}

bool Surface::Lost() const {
    if (markedLost_) return true;
    if (systemMemory_) return false;
    // The count catches a loss that is already over: created at count 2 with the display now at 3,
    // the surface is lost although the display is back.
    return user::DisplayLost() || user::DisplayLossCount() != lossCount_;
}

HWND Surface::ScreenWindow() const {
    // A clipper with a window wins over the exclusive window; one without a window counts as no
    // clipper.
    if (clipper_ && clipper_->window()) return clipper_->window();
    return user::ExclusiveWindow();
}

// Offers the source's change marks along with the pixels, so that user/ can tell what differs from
// the last copy it took. The marks belong to the source, not to this primary surface.
void Surface::ToScreen(const RECT& dr, Surface& source, const RECT& sr, const px::Buffer& pixels) {
    const user::SourceChanges changes{source.id_, &source.damage_, source.takenAt_};
    bool taken = false;
    user::BlitToScreen(ScreenWindow(), dr, pixels, sr.left, sr.top, &changes, &taken);
    // Marks that were not taken stay, and the next copy offers them again together with newer
    // ones.
    if (!taken) return;
    source.takenAt_ = source.damage_.Version();
    source.damage_.Clear();
}

// ------------------------------------------------------------------ blits

HRESULT Surface::Blt(LPRECT destRect, IDirectDrawSurface7* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) {
    if (!src) return DDERR_INVALIDPARAMS;  // no colour fills
    Surface& source = *static_cast<Surface*>(src);
    if (source.primary_) return DDERR_UNSUPPORTED;  // the screen cannot be read back
    if (Lost() || source.Lost()) return DDERR_SURFACELOST;
    if (Busy() || source.Busy()) return DDERR_SURFACEBUSY;
    const RECT sr = srcRect ? *srcRect : WholeOf(source.width_, source.height_);
    // Only the source must lie wholly inside its surface; the destination may stick out and is
    // clipped.
    if (!Inside(sr, source.width_, source.height_)) return DDERR_INVALIDRECT;
    const RECT dr = destRect ? *destRect : WholeOf(width_, height_);
    if (px::Empty(dr)) return DDERR_INVALIDRECT;
    // A caller that waits never sees the blitter busy.
    if (!(flags & DDBLT_WAIT) && host::Get().ShouldFail(host::Fault::BusyBlitter)) return DDERR_WASSTILLDRAWING;

    // Equal sizes allow a straight copy and precise marks; anything else goes through Stretch.
    const bool sameSize = dr.right - dr.left == sr.right - sr.left && dr.bottom - dr.top == sr.bottom - sr.top;
    if (primary_) {
        if (sameSize) {
            ToScreen(dr, source, sr, source.memory_.view());
            return DD_OK;
        }
        try {
            // The picture is scaled into a temporary buffer in the source's format. It is sent
            // without change marks, since those are in source coordinates, and the source keeps
            // its own for the next unscaled copy.
            px::OwnedBuffer scaled(dr.right - dr.left, dr.bottom - dr.top, source.format_);
            const RECT local = WholeOf(scaled.view().width, scaled.view().height);
            Stretch(scaled.view(), local, local, source.memory_.view(), sr);
            user::BlitToScreen(ScreenWindow(), dr, scaled.view(), 0, 0);
        } catch (const std::bad_alloc&) {
            return DDERR_OUTOFMEMORY;
        }
        return DD_OK;
    }

    // Off-screen: clip the destination to the surface.
    RECT clip{std::max<LONG>(dr.left, 0), std::max<LONG>(dr.top, 0), std::min<LONG>(dr.right, width_),
              std::min<LONG>(dr.bottom, height_)};
    // A destination wholly outside is a success that draws nothing.
    if (px::Empty(clip)) return DD_OK;
    if (sameSize) {
        // The source start moves by as much as clipping cut off. With dr.left = -10 and sr.left =
        // 0, clip.left is 0 and fromX is 10, so a copy 100 wide draws its last 90 columns.
        const int fromX = sr.left + (clip.left - dr.left), fromY = sr.top + (clip.top - dr.top);
        const int w = clip.right - clip.left, h = clip.bottom - clip.top;
        // A copy within one surface is recorded as a move with its offset, a copy from elsewhere
        // as a changed rectangle.
        if (&source == this) {
            damage_.AddMove(px::Rect{fromX, fromY, fromX + w, fromY + h}, clip.left - fromX, clip.top - fromY);
        } else {
            damage_.Add(clip.left, clip.top, clip.right, clip.bottom);
        }
        px::Copy(memory_.view(), clip.left, clip.top, source.memory_.view(), fromX, fromY, w, h);
        return DD_OK;
    }
    damage_.Add(clip.left, clip.top, clip.right, clip.bottom);
    if (&source != this) {
        Stretch(memory_.view(), dr, clip, source.memory_.view(), sr);
        return DD_OK;
    }
    // Scaling a surface onto itself reads from a copy of the source.
    try {
        // Stretching in place would read pixels already overwritten. Doubling 4 pixels from the
        // same left edge, x = 1 receives source pixel 0, and x = 2 would then read pixel 1 and get
        // pixel 0's colour again.
        px::OwnedBuffer copy(sr.right - sr.left, sr.bottom - sr.top, format_);
        px::Copy(copy.view(), 0, 0, memory_.view(), sr.left, sr.top, copy.view().width, copy.view().height);
        Stretch(memory_.view(), dr, clip, copy.view(), WholeOf(copy.view().width, copy.view().height));
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    return DD_OK;
}

// On the per-frame path of the effects: no allocation, no clipping. A
// rectangle that does not lie wholly inside both surfaces is refused.
HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, LPRECT srcRect, DWORD trans) {
    if (!src) return DDERR_INVALIDPARAMS;
    Surface& source = *static_cast<Surface*>(src);
    if (source.primary_) return DDERR_UNSUPPORTED;
    if (Lost() || source.Lost()) return DDERR_SURFACELOST;
    // An open context or a lock on either surface blocks the copy, so effects that call this must
    // run while GetDC is not outstanding.
    if (Busy() || source.Busy()) return DDERR_SURFACEBUSY;
    const RECT sr = srcRect ? *srcRect : WholeOf(source.width_, source.height_);
    if (!Inside(sr, source.width_, source.height_)) return DDERR_INVALIDRECT;
    const int w = sr.right - sr.left, h = sr.bottom - sr.top;
    // The sums are 64-bit so that a huge x cannot wrap round. A negative coordinate cast to DWORD
    // arrives as such a number: -1 becomes 4294967295 and is refused.
    if (uint64_t{x} + w > static_cast<uint64_t>(width_) || uint64_t{y} + h > static_cast<uint64_t>(height_)) {
        return DDERR_INVALIDRECT;
    }
    if (!(trans & DDBLTFAST_WAIT) && host::Get().ShouldFail(host::Fault::BusyBlitter)) {
        return DDERR_WASSTILLDRAWING;
    }
    // Both now lie within the surface, so the narrowing loses nothing.
    const int dx = static_cast<int>(x), dy = static_cast<int>(y);
    if (primary_) {
        ToScreen(RECT{dx, dy, dx + w, dy + h}, source, sr, source.memory_.view());
        return DD_OK;
    }
    // Within one surface this is a move, and the screen may move its copy
    // alike: px::Copy walks rows away from the overlap and moves each row
    // with memmove.
    if (&source == this) {
        // Split's first odd band copies {1, 40, 508, 80} to (0, 40), which is recorded as a move
        // by (-1, 0).
        damage_.AddMove(px::Rect{sr.left, sr.top, sr.right, sr.bottom}, dx - sr.left, dy - sr.top);
    } else {
        damage_.Add(dx, dy, dx + w, dy + h);
    }
    px::Copy(memory_.view(), dx, dy, source.memory_.view(), sr.left, sr.top, w, h);
    return DD_OK;
}

// ------------------------------------------------------------ memory access

void Surface::Describe(DDSURFACEDESC2* desc) const {
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(width_);
    desc->dwHeight = static_cast<DWORD>(height_);
    // The primary surface has no buffer of its own, so its pitch is computed.
    desc->lPitch = primary_ ? px::PitchFor(width_, format_) : memory_.view().pitch;
    DescribeFormat(format_, &desc->ddpfPixelFormat);
    // These are the stored caps, including the video memory bit that Create adds when system
    // memory was not requested.
    desc->ddsCaps.dwCaps = caps_;
}

// Gives direct access to the pixels until Unlock. Flags and event are ignored, and a busy surface
// is refused at once, never waited for.
HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    if (primary_) return DDERR_UNSUPPORTED;
    if (Lost()) return DDERR_SURFACELOST;
    if (Busy()) return DDERR_SURFACEBUSY;
    const RECT r = rect ? *rect : WholeOf(width_, height_);
    if (!Inside(r, width_, height_)) return DDERR_INVALIDRECT;
    Describe(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // Points at the rectangle's top-left pixel, while lPitch remains that of the whole surface:
    // the next row is one full pitch further on.
    desc->lpSurface = memory_.view().At(r.left, r.top);
    // From here until Unlock, Busy makes blits, GetDC and a second Lock fail.
    locked_ = true;
    // What the caller writes is not known: compared before it is shown.
    damage_.Add(r.left, r.top, r.right, r.bottom, px::Damage::kMaybe);
    return DD_OK;
}

// The rectangle is ignored: there is at most one lock, and this ends it.
HRESULT Surface::Unlock(LPRECT rect) {
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (primary_) return DDERR_UNSUPPORTED;
    if (Lost()) return DDERR_SURFACELOST;
    // One context at a time, and none while locked.
    if (Busy()) return DDERR_SURFACEBUSY;
    if (host::Get().ShouldFail(host::Fault::GetSurfaceDC)) return DDERR_GENERIC;
    // A context parked by ReleaseDC is tried first; a new one is made on the first call or when
    // reuse is refused. Either way it receives damage_, so that drawing through it can be marked.
    if (!cachedDC_ || !gdi::ReuseBufferDC(cachedDC_, memory_.view(), &damage_)) {
        cachedDC_ = gdi::CreateBufferDC(memory_.view(), 0, 0, nullptr, 0, &damage_);
        if (!cachedDC_) return DDERR_GENERIC;
    }
    // A non-null dc_ is what makes the surface busy; cachedDC_ alone does not.
    dc_ = cachedDC_;
    *dc = cachedDC_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    if (!dc_) return DDERR_NODC;
    // A foreign context is refused, and the one handed out stays out.
    if (dc != dc_) return DDERR_INVALIDPARAMS;
    // Parked, not destroyed: cachedDC_ keeps it for the next GetDC, and the destructor releases
    // it.
    gdi::ParkBufferDC(dc_);
    dc_ = nullptr;
    return DD_OK;
}

// ------------------------------------------------------------ description

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
    // No test for loss here: a lost surface and the primary one can still be described.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    Describe(desc);
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format || format->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
    DescribeFormat(format_, format);
    return DD_OK;
}

// ------------------------------------------------------------ loss and restore

HRESULT Surface::IsLost() { return Lost() ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
    // A surface that is not lost keeps its pixels, so calling this needlessly costs no picture.
    if (!Lost()) return DD_OK;
    // A system memory surface can only be lost through MarkLost, so it need not wait for the
    // display to return.
    if (!systemMemory_ && user::DisplayLost()) return DDERR_SURFACELOST;
    if (primary_) {
        // The screen may have changed its mode meanwhile.
        width_ = user::ScreenWidth();
        height_ = user::ScreenHeight();
        format_ = user::ScreenFormat();
    }
    // The old picture is gone, and the caller must draw it again. Off-screen surfaces keep their
    // size and format even if the screen's mode has changed.
    memory_.Clear();
    // The cleared pixels differ from whatever the screen last took.
    damage_.AddAll();
    // Both causes of loss are reset: without the new count, Lost would go on reporting the old
    // loss.
    lossCount_ = user::DisplayLossCount();
    markedLost_ = false;
    return DD_OK;
}

// ------------------------------------------------------------ clipper

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper) {
    if (host::Get().ShouldFail(host::Fault::SetClipper)) return DDERR_GENERIC;
    Clipper* next = static_cast<Clipper*>(clipper);
    // The new reference is taken before the old one is dropped. Setting the same clipper again
    // when this surface holds its only reference would otherwise delete it in between. Null just
    // detaches.
    if (next) next->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = next;
    return DD_OK;
}

HRESULT Surface::GetClipper(IDirectDrawClipper** clipper) {
    if (!clipper) return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (!clipper_) return DDERR_NOCLIPPERATTACHED;
    // The caller receives its own reference and must release it.
    clipper_->AddRef();
    *clipper = clipper_;
    return DD_OK;
}

}  // namespace ddraw
