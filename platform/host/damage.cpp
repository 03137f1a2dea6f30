/*
 * Records changed areas as marks on a grid of tiles, plus one bounding box around the marks, and
 * turns them back into rectangles. Reset must size the grid before Add can mark anything; Rects
 * reads without clearing, so the caller calls Clear once the marks are dealt with.
 */
#include "damage.h"

#include <algorithm>
#include <cstring>

namespace px {

void Damage::Reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Rounds up, so a partly filled last tile still counts: width 33 gives 3 columns.
    columns_ = (width_ + kTile - 1) / kTile;
    rows_ = (height_ + kTile - 1) / kTile;
    tiles_.assign(static_cast<size_t>(columns_) * rows_, kClean);
    any_ = false;
    // The version also moves here, so a number remembered from before a Reset does not match.
    ++version_;
}

void Damage::Add(int left, int top, int right, int bottom, State state) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (right <= left || bottom <= top) return;
    // right and bottom are exclusive; the -1 keeps an edge at 32 in tile 1 instead of marking tile
    // 2.
    const int c0 = left / kTile, c1 = (right - 1) / kTile, r0 = top / kTile, r1 = (bottom - 1) / kTile;
    for (int r = r0; r <= r1; ++r) {
        uint8_t* t = &tiles_[static_cast<size_t>(r) * columns_];
        // Marks accumulate: a tile marked both changed and maybe holds 3.
        for (int c = c0; c <= c1; ++c) t[c] |= state;
    }
    if (!any_) {
        boundsLeft_ = left, boundsTop_ = top, boundsRight_ = right, boundsBottom_ = bottom;
    } else {
        boundsLeft_ = std::min(boundsLeft_, left);
        boundsTop_ = std::min(boundsTop_, top);
        boundsRight_ = std::max(boundsRight_, right);
        boundsBottom_ = std::max(boundsBottom_, bottom);
    }
    any_ = true;
    ++version_;
}

void Damage::Clear() {
    if (!any_) return;
    std::memset(tiles_.data(), kClean, tiles_.size());
    // The old bounds may stay, as the next Add overwrites them while any_ is false.
    any_ = false;
}

void Damage::Rects(std::vector<host::Rect>* out) const {
    out->clear();
    if (!any_) return;
    size_t above = 0;  // the first rect that may grow from the row above
    for (int r = 0; r < rows_; ++r) {
        const uint8_t* t = &tiles_[static_cast<size_t>(r) * columns_];
        const int top = std::max(r * kTile, boundsTop_), bottom = std::min((r + 1) * kTile, boundsBottom_);
        const size_t rowStart = out->size();
        for (int c = 0; c < columns_;) {
            if (!t[c]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < columns_ && t[end]) ++end;
            // The bounds trim the tile edges: a lone mark from x 5 to 20 fills tiles 0 and 1 but
            // yields 5 to 20.
            const int left = std::max(c * kTile, boundsLeft_), right = std::min(end * kTile, boundsRight_);
            bool merged = false;
            for (size_t i = above; i < rowStart; ++i) {
                host::Rect& a = (*out)[i];
                if (a.left == left && a.right == right && a.bottom == top) {
                    a.bottom = bottom;
                    merged = true;
                    break;
                }
            }
            if (!merged) out->push_back(host::Rect{left, top, right, bottom});
            c = end;
        }
        // Rects that did not grow into this row are finished; keep the
        // grown ones (and this row's new ones) as candidates for the next.
        std::vector<host::Rect>& v = *out;
        // Example: finished A, grown B, new C become B, C, A by the swaps and A, B, C by the
        // rotation; above then points at B.
        size_t keep = above;
        for (size_t i = above; i < v.size(); ++i)
            if (v[i].bottom == bottom) std::swap(v[keep++], v[i]);
        // v[above, keep) reach this row's bottom; move them to the end so
        // that finished ones stay before 'above'.
        std::rotate(v.begin() + static_cast<long>(above), v.begin() + static_cast<long>(keep), v.end());
        above = v.size() - (keep - above);
    }
}

}  // namespace px
