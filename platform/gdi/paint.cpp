// Lines, rectangles and single pixels. Lines follow Bresenham and leave out
// their last point, as GDI does, so a closed figure drawn with LineTo paints
// each corner once. Pens are drawn one pixel wide.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gdi_internal.h"

namespace gdi {

// Turns the line, rectangle and pixel calls into clipped access to the DC's target. Entry points
// look up the DC, map logical to device coordinates with DevX and DevY, and paint with the pen and
// brush state held in the DC. Level and upright lines and rectangles go through FillDevice, which
// clips and reports damage itself; slanted lines and single pixels test Visible and report through
// Touched. MoveToEx and LineTo share the DC's position, which is kept in logical coordinates.
void FillDevice(DC& dc, const px::Rect& rect, COLORREF colour) {
    for (const px::Rect& c : dc.clips) {
        px::Rect r = px::Intersect(rect, c);
        if (px::Empty(r)) continue;
        px::Fill(dc.target, r.left, r.top, r.Width(), r.Height(), colour);
        if (dc.damage) dc.damage->Add(r.left, r.top, r.right, r.bottom);
    }
}

namespace {

// A line from device (x0, y0) towards (x1, y1), without its last point.
void DrawLine(DC& dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    if (x0 == x1 && y0 == y1) return;
    if (y0 == y1) {
        // Going left, the start is painted and the end left out, so both edges shift by one: from
        // 10 to 4 fills [5, 11), pixels 5 to 10.
        px::Rect r = x1 > x0 ? px::Rect{x0, y0, x1, y0 + 1} : px::Rect{x1 + 1, y0, x0 + 1, y0 + 1};
        FillDevice(dc, r, colour);
        return;
    }
    if (x0 == x1) {
        px::Rect r = y1 > y0 ? px::Rect{x0, y0, x0 + 1, y1} : px::Rect{x0, y1 + 1, x0 + 1, y0 + 1};
        FillDevice(dc, r, colour);
        return;
    }
    // Reports the whole bounding box once instead of each pixel, so it may cover more than is
    // painted.
    Touched(dc, {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1});
    const uint32_t native = px::ToNative(dc.target.format, colour);
    const int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    // From (0, 0) to (3, 1) err starts at 2 and the loop paints (0, 0), (1, 0) and (2, 1), then
    // stops on reaching (3, 1).
    int err = adx - ady;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        if (dc.Visible(x, y)) px::StoreNative(dc.target, x, y, native);
        // Both tests use the value from before either update, so one pass may step in x and y
        // together.
        const int e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            x += sx;
        }
        if (e2 < adx) {
            err += adx;
            y += sy;
        }
    }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    DC* d = FindDC(dc);
    if (!d) return FALSE;
    if (previous) *previous = d->position;
    d->position = {x, y};
    return TRUE;
}

// The position moves even when a PS_NULL pen draws nothing.
BOOL WINAPI LineTo(HDC dc, int x, int y) {
    DC* d = FindDC(dc);
    if (!d) return FALSE;
    if (d->penState.style != PS_NULL)
        DrawLine(*d, d->DevX(d->position.x), d->DevY(d->position.y), d->DevX(x), d->DevY(y), d->penState.colour);
    d->position = {x, y};
    return TRUE;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
    DC* d = FindDC(dc);
    if (!d) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const int l = d->DevX(left), t = d->DevY(top), r = d->DevX(right), b = d->DevY(bottom);
    const bool pen = d->penState.style != PS_NULL;
    // The figure covers [left, right - 1) x [top, bottom - 1) plus its outline.
    if (!d->brushState.null) {
        // For (0, 0, 10, 10) the outline takes rows and columns 0 and 9 and the fill [1, 9).
        // Without a pen the fill is [0, 9).
        px::Rect inside = pen ? px::Rect{l + 1, t + 1, r - 1, b - 1} : px::Rect{l, t, r - 1, b - 1};
        if (!px::Empty(inside)) FillDevice(*d, inside, d->brushState.colour);
    }
    if (pen && r - l >= 1 && b - t >= 1) {
        const COLORREF c = d->penState.colour;
        FillDevice(*d, {l, t, r, t + 1}, c);
        FillDevice(*d, {l, b - 1, r, b}, c);
        FillDevice(*d, {l, t, l + 1, b}, c);
        FillDevice(*d, {r - 1, t, r, b}, c);
    }
    return TRUE;
}

// Returns the colour read back from the target, which may differ from the one asked for if the
// format cannot hold it exactly.
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour) {
    DC* d = FindDC(dc);
    if (!d) return CLR_INVALID;
    const int dx = d->DevX(x), dy = d->DevY(y);
    if (!d->Visible(dx, dy)) return CLR_INVALID;
    px::SetColorref(d->target, dx, dy, colour & 0xFFFFFF);
    Touched(*d, {dx, dy, dx + 1, dy + 1});
    return px::GetColorref(d->target, dx, dy);
}

// Reading obeys the clip too: a pixel outside it gives CLR_INVALID.
COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    DC* d = FindDC(dc);
    if (!d) return CLR_INVALID;
    const int dx = d->DevX(x), dy = d->DevY(y);
    if (!d->Visible(dx, dy)) return CLR_INVALID;
    return px::GetColorref(d->target, dx, dy);
}
