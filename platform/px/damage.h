// What changed in a pixel buffer, in tiles of 16 x 16: a surface's writes
// since the screen last took them, a window store's pixels waiting to be sent.
// A tile is either known to have changed or only perhaps (memory handed out
// by Lock): the second kind is compared with what was last sent before it is
// sent. Marking costs a few stores; reading gives few rectangles, however
// scattered the marks (no cap that swells them into one).
//
// While a period has few marks they are also kept exactly, so that a pixel
// drawn here and there is sent as itself, not as its tile.
//
// A block copy within the buffer may be kept as a move instead of marks. The
// one who takes the marks first carries the moves out, in order, on what it
// took last time, then takes the marked area. A move therefore carries the
// marks made before it along: a marked pixel moved into the destination marks
// where it landed.
#pragma once

#ifndef ZENTHOR_USES_PX
#error "px/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rect.h"

namespace px {

class Damage {
public:
    static constexpr int kTile = 16;
    static constexpr int kMaxExact = 64;  // exact marks kept per period; past that, tiles only
    static constexpr int kMaxMoves = 32;  // moves kept per period
    enum State : uint8_t { kClean = 0, kChanged = 1, kMaybe = 2 };
    struct Mark {
        Rect rect;
        State state;
    };

    // Sized for a width x height buffer; nothing marked.
    void Reset(int width, int height);
    // Marks the tiles the rectangle touches (clipped to the buffer).
    void Add(int left, int top, int right, int bottom, State state = kChanged);
    // Everything, as one mark: the moves are no longer of use.
    void AddAll(State state = kChanged);
    // The block at from (inside the buffer) was copied to from + (dx, dy),
    // clipped to the buffer. Kept as a move when it is worth it and there is
    // room; otherwise (false) the destination is marked changed.
    bool AddMove(const Rect& from, int dx, int dy);
    // The moves' destinations become marks and the moves go: for a consumer
    // that cannot carry them out.
    void MovesToMarks();
    void Clear();

    bool Empty() const { return !any_ && moves_.empty(); }
    // Grows by one with every Add that marks something: equal versions, no write between.
    uint64_t Version() const { return version_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    State At(int column, int row) const {
        return static_cast<State>(tiles_[static_cast<size_t>(row) * columns_ + column]);
    }

    const std::vector<Move>& Moves() const { return moves_; }
    // The marks exactly as made (null past the cap: then only the tiles tell).
    const std::vector<Mark>* ExactMarks() const { return exactValid_ ? &exact_ : nullptr; }

    // The marked area as rectangles (clipped to the buffer and to the bounds
    // of what was marked). With exact marks: those, overlapping or touching
    // ones merged where that adds little. Otherwise runs of marked tiles along
    // each tile row, merged with the run above of the same span.
    void Rects(std::vector<Rect>* out) const;

private:
    void MarkTiles(int left, int top, int right, int bottom, uint8_t state, std::vector<uint8_t>* tiles) const;
    void Grow(int left, int top, int right, int bottom);
    void KeepExact(const Rect& r, State state);

    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    std::vector<uint8_t> tiles_;
    std::vector<uint8_t> scratch_;  // tiles while a move carries them
    std::vector<Mark> exact_;
    std::vector<Mark> exactScratch_;
    std::vector<Move> moves_;
    bool exactValid_ = true;
    bool any_ = false;
    uint64_t version_ = 0;
    int boundsLeft_ = 0, boundsTop_ = 0, boundsRight_ = 0, boundsBottom_ = 0;  // of the marks since Clear
};

}  // namespace px
