// gdi/: objects (pens, brushes, fonts, bitmaps, icons), device contexts,
// lines, fills, pixels, text, DIB sections, BitBlt and StretchBlt, and the
// display DC. This header is what its neighbours (user/, ddraw/) may use.
#pragma once

#ifndef ZENTHOR_USES_GDI
#error "gdi/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <string>
#include <vector>

#include "../px/damage.h"
#include "../px/pixels.h"
#include "../win32.h"

namespace res {
struct Image;  // a decoded resource image (res/res.h)
}

namespace gdi {

// A DC that draws into a pixel buffer it does not own (a surface or a
// window's backing store). Logical (0, 0) maps to (originX, originY) of the
// buffer; drawing is clipped to the union of the clip rectangles (buffer
// coordinates), or to the whole buffer when there are none. Deleted with
// DeleteDC (or ReleaseBufferDC). With damage, every drawing marks there what
// it may have changed.
HDC CreateBufferDC(const px::Buffer& target, int originX, int originY, const RECT* clip, int clipCount,
                   px::Damage* damage = nullptr);
void ReleaseBufferDC(HDC dc);
// A surface keeps its DC between uses, so a frame that draws through it
// allocates nothing: parked, the handle answers nothing; reused, it is a
// fresh DC over the target again, with every default restored.
void ParkBufferDC(HDC dc);
bool ReuseBufferDC(HDC dc, const px::Buffer& target, px::Damage* damage = nullptr);

// Bitmaps and icons from decoded resource images.
HBITMAP CreateBitmapFromImage(const res::Image& image);
// An icon from a group may keep all the group's images: a window shows it in
// the size each place wants.
HICON CreateIconFromImage(const res::Image& image, std::vector<res::Image> family = {});
bool IconSize(HICON icon, int* width, int* height);
// The icon's images in every size it has (at least its own); false for no icon.
bool IconImages(HICON icon, std::vector<const res::Image*>* out);
bool DestroyIconHandle(HICON icon);

// A font by family, pixel height of the em (like a negative lfHeight) and
// weight, for the layer's own drawing (captions, message boxes).
HFONT CreateUiFont(const char* family, int pixelHeight, int weight);

// Whether fontconfig knows any font face at all: without one no text can be drawn.
bool AnyFontFace();

}  // namespace gdi
