// The DirectDraw object: cooperative level, display modes, and the factory of
// surfaces and clippers. The display itself belongs to user/; this object
// only asks it for exclusivity and modes.
#include <algorithm>
#include <cstring>
#include <new>

#include "../host/host.h"
#include "../user/user.h"
#include "ddraw_impl.h"

const IID IID_IDirectDraw7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};

namespace ddraw {

const IID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIID_IDirectDrawSurface7 = {0x06675a80, 0x3b9b, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
const IID kIID_IDirectDrawClipper = {0x6c14db85, 0xa733, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};

// Compares field by field; Data4 is a plain byte array, so memcmp suffices for it.
bool SameIid(REFIID a, REFIID b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

// FormatFromDesc compares a caller's masks with the ones written here, so a change here also
// changes which surface descriptions are accepted. The alpha mask stays 0 from the memset.
void DescribeFormat(px::Format format, DDPIXELFORMAT* out) {
    std::memset(out, 0, sizeof *out);
    out->dwSize = sizeof *out;
    out->dwFlags = DDPF_RGB;
    out->dwRGBBitCount = static_cast<DWORD>(px::BitsPerPixel(format));
    if (format == px::Format::RGB565) {
        out->dwRBitMask = 0xF800;
        out->dwGBitMask = 0x07E0;
        out->dwBBitMask = 0x001F;
    } else {
        // The 24-bit and 32-bit formats share these masks; only dwRGBBitCount tells them apart.
        out->dwRBitMask = 0xFF0000;
        out->dwGBitMask = 0x00FF00;
        out->dwBBitMask = 0x0000FF;
    }
}

namespace {
// Counts adopted surfaces and clippers of every DirectDraw object together, for LiveChildren.
std::atomic<int> liveChildren{0};

template <typename T>
void Drop(std::vector<T*>& list, T* child) {
    auto it = std::find(list.begin(), list.end(), child);
    // A surface whose buffers could not be allocated is deleted before it was adopted, and its
    // destructor still calls Forget. Not finding it must leave the count alone.
    if (it == list.end()) return;
    list.erase(it);
    liveChildren.fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace

// Deletes the children whatever their reference counts, so pointers the program still holds to
// them dangle afterwards. Each destructor calls Forget, which erases the entry and so ends these
// loops. A clipper whose last reference was a surface's goes during the first loop.
DirectDraw::~DirectDraw() {
    // Surfaces first: each lets go of its clipper.
    while (!surfaces_.empty()) delete surfaces_.back();
    while (!clippers_.empty()) delete clippers_.back();
    // Releasing the object gives the display back, as leaving exclusive mode does.
    if (exclusive_) {
        // Only an object that holds the display gives it back; one that never went exclusive
        // leaves mode and window alone.
        if (user::InDisplayMode()) user::RestoreDisplayMode();
        user::SetExclusiveWindow(nullptr);
    }
}

// The list takes no reference: the initial count of 1 belongs to the caller.
void DirectDraw::Adopt(Surface* surface) {
    surfaces_.push_back(surface);
    liveChildren.fetch_add(1, std::memory_order_relaxed);
}

void DirectDraw::Adopt(Clipper* clipper) {
    clippers_.push_back(clipper);
    liveChildren.fetch_add(1, std::memory_order_relaxed);
}

void DirectDraw::Forget(Surface* surface) { Drop(surfaces_, surface); }

void DirectDraw::Forget(Clipper* clipper) { Drop(clippers_, clipper); }

HRESULT DirectDraw::QueryInterface(REFIID iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // IUnknown is answered with the same pointer as IDirectDraw7, so both share one reference
    // count.
    if (!SameIid(iid, IID_IDirectDraw7) && !SameIid(iid, kIID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectDraw7*>(this);
    return DD_OK;
}

// Accepts two forms: normal, with or without a window, or full-screen and exclusive together with
// a valid window. Every refusal comes before any state changes, so a failed call leaves the old
// level in force.
HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    if (host::Get().ShouldFail(host::Fault::CooperativeLevel)) return DDERR_GENERIC;
    const bool normal = flags & DDSCL_NORMAL;
    const bool fullscreen = flags & DDSCL_FULLSCREEN;
    const bool exclusive = flags & DDSCL_EXCLUSIVE;
    if (normal) {
        if (fullscreen || exclusive) return DDERR_INVALIDPARAMS;
        if (window && !user::IsWindowHandle(window)) return DDERR_INVALIDPARAMS;
        // Leaving exclusive mode gives the display mode back.
        if (exclusive_ && user::InDisplayMode()) user::RestoreDisplayMode();
        user::SetExclusiveWindow(nullptr);
        exclusive_ = false;
        return DD_OK;
    }
    // Flags with none of the three bits end here too, as does DDSCL_FULLSCREEN alone.
    if (!fullscreen || !exclusive) return DDERR_INVALIDPARAMS;
    if (!user::IsWindowHandle(window)) return DDERR_INVALIDPARAMS;
    user::SetExclusiveWindow(window);
    // Unlocks SetDisplayMode, and makes the destructor give the display back.
    exclusive_ = true;
    return DD_OK;
}

// Needs a successful exclusive SetCooperativeLevel first. The refresh rate and flags are ignored.
HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate, DWORD flags) {
    if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
    // The upper bound also keeps the casts to int below in range. A bad size is an invalid
    // parameter, while an unsupported depth such as 8 is an invalid mode.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return DDERR_INVALIDPARAMS;
    if (bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDMODE;
    if (!user::SetDisplayMode(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp))) {
        return DDERR_INVALIDMODE;
    }
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    user::RestoreDisplayMode();
    return DD_OK;
}

// The result is nulled before the other checks, so a caller that ignores the error finds null
// instead of a stale pointer. Aggregation through outer is refused.
HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface7** surface, IUnknown* outer) {
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!desc || outer) return DDERR_INVALIDPARAMS;
    if (host::Get().ShouldFail(host::Fault::CreateSurface)) return DDERR_OUTOFMEMORY;
    HRESULT result = DD_OK;
    Surface* created = Surface::Create(this, *desc, &result);
    if (!created) return result;
    // Adopted only once complete, so a failed creation never enters the list or the count.
    Adopt(created);
    *surface = created;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) {
    if (!clipper) return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (flags != 0 || outer) return DDERR_INVALIDPARAMS;
    if (host::Get().ShouldFail(host::Fault::CreateClipper)) return DDERR_OUTOFMEMORY;
    // A clipper starts without a window; until SetHWnd gives it one, ScreenWindow falls back to
    // the exclusive window.
    Clipper* created = new (std::nothrow) Clipper(this);
    if (!created) return DDERR_OUTOFMEMORY;
    Adopt(created);
    *clipper = created;
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc) {
    // The caller must fill in dwSize beforehand; it is checked, then wiped with the rest and
    // written again.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    const px::Format format = user::ScreenFormat();
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(user::ScreenWidth());
    desc->dwHeight = static_cast<DWORD>(user::ScreenHeight());
    // The screen has no buffer here to ask, so the pitch is computed from width and format.
    desc->lPitch = px::PitchFor(user::ScreenWidth(), format);
    DescribeFormat(format, &desc->ddpfPixelFormat);
    return DD_OK;
}

}  // namespace ddraw

HRESULT WINAPI DirectDrawCreateEx(GUID* driver, void** out, REFIID iid, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Only the default display driver exists here.
    if (driver || outer) return DDERR_INVALIDPARAMS;
    // Stricter than QueryInterface: even IUnknown is refused here.
    if (!ddraw::SameIid(iid, IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    if (host::Get().ShouldFail(host::Fault::DirectDrawCreate)) return DDERR_GENERIC;
    ddraw::DirectDraw* object = new (std::nothrow) ddraw::DirectDraw;
    if (!object) return DDERR_OUTOFMEMORY;
    *out = static_cast<IDirectDraw7*>(object);
    return DD_OK;
}

namespace ddraw::testing {

// Takes effect on system memory surfaces as well, because Lost tests this mark first. It lasts
// until Restore.
void MarkLost(IDirectDrawSurface7* surface) {
    if (surface) static_cast<Surface*>(surface)->MarkLost();
}

int BitsPerPixel(IDirectDrawSurface7* surface) {
    return surface ? px::BitsPerPixel(static_cast<Surface*>(surface)->format()) : 0;
}

// A test can compare this before and after a run to find children that were not released.
int LiveChildren() { return liveChildren.load(std::memory_order_relaxed); }

}  // namespace ddraw::testing
