// The layer's one rectangle vocabulary: right and bottom are excluded. The
// algorithms take any rectangle with left, top, right and bottom members, so
// Windows' RECT in user/ and gdi/ shares them with px::Rect.
#pragma once

#ifndef ZENTHOR_USES_PX
#error "px/ is not among the rooms this code may use (platform/README.md)"
#endif

namespace px {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

template <typename R>
bool Empty(const R& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// What two rects share; of no size when they do not meet (right and bottom
// are then pulled back to left and top, never past them).
template <typename R>
R Intersect(const R& a, const R& b) {
    R r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
        a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// The smallest rect holding both; an empty one adds nothing.
template <typename R>
R Union(const R& a, const R& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return R{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
             a.bottom > b.bottom ? a.bottom : b.bottom};
}

template <typename R>
R Shifted(const R& r, int dx, int dy) {
    return R{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// a minus b (b lying inside a, or empty), as up to four rects handed to put.
template <typename R, typename Put>
void CutOut(const R& a, const R& b, Put&& put) {
    if (Empty(b)) {
        put(a);
        return;
    }
    if (a.top < b.top) put(R{a.left, a.top, a.right, b.top});
    if (b.bottom < a.bottom) put(R{a.left, b.bottom, a.right, a.bottom});
    if (a.left < b.left) put(R{a.left, b.top, b.left, b.bottom});
    if (b.right < a.right) put(R{b.right, b.top, a.right, b.bottom});
}

// a minus b, wherever b lies.
template <typename R, typename Put>
void Subtract(const R& a, const R& b, Put&& put) {
    CutOut(a, Intersect(a, b), put);
}

// A block of a buffer's pixels that moved within it: what stood at from now
// stands at from + (dx, dy), and what lay outside the block's destination
// stays. A host that scrolls its window saves sending those pixels again.
struct Move {
    Rect from;
    int dx = 0, dy = 0;
};

// What of each move's destination the move changes: move i's parts are
// rects[ends[i - 1]] up to rects[ends[i]] (from rects[0] for the first). The
// rest of a destination shows what the move would put there already, so a
// host may copy only the parts. Null rects: the whole destinations.
struct MoveParts {
    const Rect* rects = nullptr;
    const int* ends = nullptr;
};

}  // namespace px
