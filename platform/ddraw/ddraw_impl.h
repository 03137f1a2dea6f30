// Private to ddraw/: the three COM objects behind IDirectDraw7,
// IDirectDrawSurface7 and IDirectDrawClipper. Every interface pointer the
// program holds is one of these, so the layer may cast back to them.
#pragma once

#ifndef ZENTHOR_USES_DDRAW
#error "ddraw/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <atomic>
#include <vector>

#include "../px/damage.h"
#include "../px/pixels.h"
#include "ddraw.h"

namespace ddraw {

extern const IID kIID_IUnknown;
extern const IID kIID_IDirectDrawSurface7;
extern const IID kIID_IDirectDrawClipper;

bool SameIid(REFIID a, REFIID b);

// Fills a pixel format record for one of the layer's formats (dwSize included).
void DescribeFormat(px::Format format, DDPIXELFORMAT* out);

// The reference count every object shares; the object deletes itself at 0.
class RefCounted {
public:
    ULONG AddRefImpl() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    template <typename Self>
    ULONG ReleaseImpl(Self* self) {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete self;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

class DirectDraw;

class Clipper final : public IDirectDrawClipper {
public:
    explicit Clipper(DirectDraw* parent) : parent_(parent) {}
    ~Clipper();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return refs_.AddRefImpl(); }
    ULONG Release() override { return refs_.ReleaseImpl(this); }
    HRESULT SetHWnd(DWORD flags, HWND window) override;
    HRESULT GetHWnd(HWND* window) override;

    HWND window() const { return window_; }

private:
    RefCounted refs_;
    DirectDraw* parent_;
    HWND window_ = nullptr;
};

class Surface final : public IDirectDrawSurface7 {
public:
    // Validates the description and builds the surface; null with *result set
    // to the failure.
    static Surface* Create(DirectDraw* parent, const DDSURFACEDESC2& desc, HRESULT* result);
    ~Surface();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return refs_.AddRefImpl(); }
    ULONG Release() override { return refs_.ReleaseImpl(this); }
    HRESULT Blt(LPRECT destRect, IDirectDrawSurface7* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, LPRECT srcRect, DWORD trans) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(LPRECT rect) override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT GetClipper(IDirectDrawClipper** clipper) override;

    void MarkLost() { markedLost_ = true; }
    px::Format format() const { return format_; }

private:
    Surface() = default;
    bool Lost() const;
    bool Busy() const { return locked_ || dc_ != nullptr; }
    // The window a copy onto the primary surface lands in.
    HWND ScreenWindow() const;
    // Size, pitch, format and caps; no memory address.
    void Describe(DDSURFACEDESC2* desc) const;
    // Copies sr of source onto the screen at dr (same size), handing over
    // what source has marked since the screen last took it.
    void ToScreen(const RECT& dr, Surface& source, const RECT& sr, const px::Buffer& pixels);

    RefCounted refs_;
    DirectDraw* parent_ = nullptr;
    bool primary_ = false;
    bool systemMemory_ = false;
    DWORD caps_ = 0;
    int width_ = 0;
    int height_ = 0;
    px::Format format_ = px::Format::BGRX32;
    px::OwnedBuffer memory_;  // empty for the primary surface: its pixels are the screen's
    // Every write marks here what it changed (a Lock: what it may have),
    // until a copy onto the screen takes the marks.
    px::Damage damage_;
    uint64_t takenAt_ = ~uint64_t{0};  // damage_'s version when the screen last took it
    uint64_t id_ = 0;                  // tells this surface's marks from another's
    uint32_t lossCount_ = 0;           // the display's loss count when this surface was last valid
    bool markedLost_ = false;
    bool locked_ = false;
    HDC dc_ = nullptr;            // handed out by GetDC, until ReleaseDC
    HDC cachedDC_ = nullptr;      // kept between GetDCs (parked while not handed out)
    Clipper* clipper_ = nullptr;  // one reference held
};

class DirectDraw final : public IDirectDraw7 {
public:
    ~DirectDraw();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return refs_.AddRefImpl(); }
    ULONG Release() override { return refs_.ReleaseImpl(this); }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate, DWORD flags) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface7** surface, IUnknown* outer) override;
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;

    // The surfaces and clippers it made, until they go (their destructors
    // call Forget). They go with the object too, as on Windows, where
    // releasing the DirectDraw object releases what it made.
    void Adopt(Surface* surface);
    void Adopt(Clipper* clipper);
    void Forget(Surface* surface);
    void Forget(Clipper* clipper);

private:
    RefCounted refs_;
    bool exclusive_ = false;  // this object holds the display
    std::vector<Surface*> surfaces_;
    std::vector<Clipper*> clippers_;
};

}  // namespace ddraw
