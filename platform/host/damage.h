// What changed in a pixel buffer, in tiles of 16 x 16: a surface's writes
// since the screen last took them, a window store's pixels waiting to be sent.
// A tile is either known to have changed or only perhaps (memory handed out
// by Lock): the second kind is compared with what was last sent before it is
// sent. Marking costs a few stores; reading gives few rectangles, however
// scattered the marks (no cap that swells them into one).
#pragma once

#include <cstdint>
#include <vector>

#include "host.h"

namespace px {

class Damage {
public:
    static constexpr int kTile = 16;
    enum State : uint8_t { kClean = 0, kChanged = 1, kMaybe = 2 };

    // Sized for a width x height buffer; nothing marked.
    void Reset(int width, int height);
    // Marks the tiles the rectangle touches (clipped to the buffer).
    void Add(int left, int top, int right, int bottom, State state = kChanged);
    void AddAll(State state = kChanged) { Add(0, 0, width_, height_, state); }
    void Clear();

    bool Empty() const { return !any_; }
    // Grows by one with every Add that marks something: equal versions, no write between.
    uint64_t Version() const { return version_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    State At(int column, int row) const { return static_cast<State>(tiles_[static_cast<size_t>(row) * columns_ + column]); }

    // The marked area as rectangles (clipped to the buffer and to the bounds
    // of what was marked): runs of marked tiles along each tile row, merged
    // with the run above of the same span.
    void Rects(std::vector<host::Rect>* out) const;

private:
    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    std::vector<uint8_t> tiles_;
    bool any_ = false;
    uint64_t version_ = 0;
    int boundsLeft_ = 0, boundsTop_ = 0, boundsRight_ = 0, boundsBottom_ = 0;  // of the marks since Clear
};

}  // namespace px
