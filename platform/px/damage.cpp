#include "damage.h"

#include <algorithm>
#include <cstring>

namespace px {
namespace {

int64_t Area(const Rect& r) { return int64_t{r.Width()} * r.Height(); }

// Tile (column, row), cut to bounds.
Rect TileIn(int column, int row, const Rect& bounds) {
    constexpr int T = Damage::kTile;
    return px::Intersect(Rect{column * T, row * T, (column + 1) * T, (row + 1) * T}, bounds);
}

}  // namespace

void Damage::Reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    columns_ = (width_ + kTile - 1) / kTile;
    rows_ = (height_ + kTile - 1) / kTile;
    tiles_.assign(static_cast<size_t>(columns_) * rows_, kClean);
    // Room for the most a period may hold: marking never allocates.
    scratch_.reserve(tiles_.size());
    exact_.reserve(kMaxExact * 5);  // the two swap
    exactScratch_.reserve(kMaxExact * 5);
    moves_.reserve(kMaxMoves);
    exact_.clear();
    exactValid_ = true;
    moves_.clear();
    any_ = false;
    ++version_;
}

void Damage::MarkTiles(int left, int top, int right, int bottom, uint8_t state, std::vector<uint8_t>* tiles) const {
    const int c0 = left / kTile, c1 = (right - 1) / kTile, r0 = top / kTile, r1 = (bottom - 1) / kTile;
    for (int r = r0; r <= r1; ++r) {
        uint8_t* t = &(*tiles)[static_cast<size_t>(r) * columns_];
        for (int c = c0; c <= c1; ++c) t[c] |= state;
    }
}

void Damage::Grow(int left, int top, int right, int bottom) {
    if (!any_) {
        boundsLeft_ = left, boundsTop_ = top, boundsRight_ = right, boundsBottom_ = bottom;
    } else {
        boundsLeft_ = std::min(boundsLeft_, left);
        boundsTop_ = std::min(boundsTop_, top);
        boundsRight_ = std::max(boundsRight_, right);
        boundsBottom_ = std::max(boundsBottom_, bottom);
    }
    any_ = true;
}

void Damage::KeepExact(const Rect& r, State state) {
    if (!exactValid_) return;
    // The same spot drawn again (a worm's pixel read and painted) needs no second mark.
    if (!exact_.empty()) {
        const Mark& last = exact_.back();
        if ((last.state & state) == state && last.rect.left <= r.left && last.rect.top <= r.top &&
            last.rect.right >= r.right && last.rect.bottom >= r.bottom) {
            return;
        }
    }
    if (exact_.size() >= static_cast<size_t>(kMaxExact)) {
        exactValid_ = false;
        exact_.clear();
        return;
    }
    exact_.push_back(Mark{r, state});
}

void Damage::Add(int left, int top, int right, int bottom, State state) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (right <= left || bottom <= top) return;
    MarkTiles(left, top, right, bottom, state, &tiles_);
    KeepExact(Rect{left, top, right, bottom}, state);
    Grow(left, top, right, bottom);
    ++version_;
}

void Damage::AddAll(State state) {
    moves_.clear();
    exact_.clear();
    exactValid_ = true;
    Add(0, 0, width_, height_, state);
}

bool Damage::AddMove(const Rect& from, int dx, int dy) {
    const Rect whole{0, 0, width_, height_};
    const Rect dest = px::Intersect(px::Shifted(px::Intersect(from, whole), dx, dy), whole);
    if (px::Empty(dest)) return true;     // nothing landed in the buffer
    if (dx == 0 && dy == 0) return true;  // a copy onto itself changes nothing
    if (moves_.size() >= static_cast<size_t>(kMaxMoves)) {
        Add(dest.left, dest.top, dest.right, dest.bottom);
        return false;
    }
    const int c0 = dest.left / kTile, c1 = (dest.right - 1) / kTile;
    const int r0 = dest.top / kTile, r1 = (dest.bottom - 1) / kTile;
    if (any_) {
        // Into a destination already (nearly) all marked, the move saves nothing.
        int marked = 0;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) marked += tiles_[static_cast<size_t>(r) * columns_ + c] != kClean;
        const int total = (c1 - c0 + 1) * (r1 - r0 + 1);
        if (marked * 8 >= total * 7) {
            Add(dest.left, dest.top, dest.right, dest.bottom);
            return false;
        }
        // The marks move with the pixels; outside the destination they stay.
        // Only the destination's tiles change, and only marks in the
        // source's tiles land there: the rest of the buffer is not visited.
        const Rect bounds{boundsLeft_, boundsTop_, boundsRight_, boundsBottom_};
        const Rect source = px::Intersect(px::Shifted(dest, -dx, -dy), bounds);
        scratch_.clear();
        int sc0 = 0, sc1 = -1, sr0 = 0, sr1 = -1;
        if (!px::Empty(source)) {  // the source's tiles, before the destination's are cleared
            sc0 = source.left / kTile, sc1 = (source.right - 1) / kTile;
            sr0 = source.top / kTile, sr1 = (source.bottom - 1) / kTile;
            for (int r = sr0; r <= sr1; ++r) {
                const uint8_t* row = &tiles_[static_cast<size_t>(r) * columns_];
                scratch_.insert(scratch_.end(), row + sc0, row + sc1 + 1);
            }
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const Rect tile = TileIn(c, r, bounds);
                if (tile.left >= dest.left && tile.top >= dest.top && tile.right <= dest.right &&
                    tile.bottom <= dest.bottom) {
                    tiles_[static_cast<size_t>(r) * columns_ + c] = kClean;
                }
            }
        }
        for (int r = sr0, i = 0; r <= sr1; ++r) {
            for (int c = sc0; c <= sc1; ++c, ++i) {
                const uint8_t s = scratch_[static_cast<size_t>(i)];
                if (!s) continue;
                const Rect tile = TileIn(c, r, bounds);
                const Rect to = px::Intersect(px::Shifted(tile, dx, dy), dest);
                if (!px::Empty(to)) MarkTiles(to.left, to.top, to.right, to.bottom, s, &tiles_);
            }
        }
        const Rect moved = px::Intersect(px::Shifted(bounds, dx, dy), dest);
        if (!px::Empty(moved)) Grow(moved.left, moved.top, moved.right, moved.bottom);
        if (exactValid_) {
            exactScratch_.clear();
            for (const Mark& m : exact_) {
                const Rect to = px::Intersect(px::Shifted(m.rect, dx, dy), dest);
                if (!px::Empty(to)) exactScratch_.push_back(Mark{to, m.state});
                // What lies outside the destination stays.
                px::CutOut(m.rect, px::Intersect(m.rect, dest), [&](const Rect& r) {
                    exactScratch_.push_back(Mark{r, m.state});
                });
            }
            exact_.swap(exactScratch_);
            if (exact_.size() > static_cast<size_t>(kMaxExact)) {
                exactValid_ = false;
                exact_.clear();
            }
        }
    }
    moves_.push_back(Move{px::Shifted(dest, -dx, -dy), dx, dy});
    ++version_;
    return true;
}

void Damage::MovesToMarks() {
    // The pixels stay as they are: no new version.
    const uint64_t version = version_;
    std::vector<Move> moves;
    moves.swap(moves_);
    for (const Move& m : moves) Add(m.from.left + m.dx, m.from.top + m.dy, m.from.right + m.dx, m.from.bottom + m.dy);
    moves.clear();
    moves_.swap(moves);  // keeps the capacity
    version_ = version;
}

void Damage::Clear() {
    moves_.clear();
    exact_.clear();
    exactValid_ = true;
    if (!any_) return;
    std::memset(tiles_.data(), kClean, tiles_.size());
    any_ = false;
}

void Damage::Rects(std::vector<Rect>* out) const {
    out->clear();
    if (!any_) return;
    if (exactValid_) {
        for (const Mark& m : exact_) out->push_back(m.rect);
        // Overlapping or touching rects become one where their bounding box
        // covers little more than the two.
        std::vector<Rect>& v = *out;
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t i = 0; i < v.size(); ++i) {
                for (size_t j = i + 1; j < v.size();) {
                    const Rect& a = v[i];
                    const Rect& b = v[j];
                    const bool touch = a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
                    const Rect box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                                   std::max(a.bottom, b.bottom)};
                    if (touch && Area(box) <= Area(a) + Area(b)) {
                        v[i] = box;
                        v[j] = v.back();
                        v.pop_back();
                        merged = true;
                    } else {
                        ++j;
                    }
                }
            }
        }
        return;
    }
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
            const int left = std::max(c * kTile, boundsLeft_), right = std::min(end * kTile, boundsRight_);
            bool merged = false;
            for (size_t i = above; i < rowStart; ++i) {
                Rect& a = (*out)[i];
                if (a.left == left && a.right == right && a.bottom == top) {
                    a.bottom = bottom;
                    merged = true;
                    break;
                }
            }
            if (!merged) out->push_back(Rect{left, top, right, bottom});
            c = end;
        }
        // Rects that did not grow into this row are finished; keep the
        // grown ones (and this row's new ones) as candidates for the next.
        std::vector<Rect>& v = *out;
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
