// What a host window shows, kept by the layer so that a frame sends only the
// blocks that differ from it. Given the damage of a new frame (rectangles
// that hold every change, and the moves made on the way), it gives the exact
// damage: the moves cut down to the blocks they reproduce and that changed,
// then the changed blocks of the rest as rectangles that never overlap. The
// hosts carry out the same moves on what they show, so what they show
// afterwards is the new frame, pixel for pixel.
#pragma once

#ifndef ZENTHOR_USES_PX
#error "px/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdint>
#include <vector>

#include "pixels.h"
#include "rect.h"

namespace px {

class Shown {
public:
    // 16 x 16 came out cheapest over all six effects (docs/performance.md).
    static constexpr int kBlock = 16;
    static constexpr int kMaxMoves = 64;  // move pieces a frame; past that, pixels

    explicit Shown(int block = kBlock) : block_(block) {}

    // The host's pixels are unknown (never sent, lost, another size): the
    // next frame goes whole.
    void Forget() { valid_ = false; }
    bool Known() const { return valid_; }

    // Takes frame as shown. rects and moves are the frame's damage: in what
    // was shown, the moves in order, then anything outside rects and the
    // moves' destinations is as frame has it. Puts the exact damage in
    // outRects and outMoves; false when everything must go (nothing known):
    // then both are empty.
    bool Take(const Buffer& frame, const Rect* rects, int rectCount, const Move* moves, int moveCount,
              std::vector<Rect>* outRects, std::vector<Move>* outMoves);

    const Buffer& view() const { return shown_.view(); }

    // Of each move in the last Take's outMoves, the rows of each block that
    // it changes, in the destination's coordinates (see MoveParts).
    const std::vector<Rect>& MovedParts() const { return movedParts_; }
    const std::vector<int>& MovedPartEnds() const { return movedPartEnds_; }

private:
    // A block's state once the moves are done: kOutsideMarks, equal but where marked.
    enum : uint8_t { kUnknown = 0, kEqual = 1, kDiffer = 2, kOutsideMarks = 3 };
    // A block for a move: left alone, moved where it joins others (the move
    // changes nothing there), or moved.
    enum : uint8_t { kNot = 0, kHarmless = 1, kMust = 2 };
    static constexpr int kBridge = 4;  // blocks of a gap that a move still covers
    void Evaluate(const Buffer& frame, const Move* moves, int index, int count, std::vector<Move>* out);
    // Adds the changed rows of each block of dest (shown pixels at dest
    // against those at dest - (dx, dy)) to movedParts_; false if none change.
    bool ChangedParts(const Rect& dest, int dx, int dy);
    // Whether the shown pixels at r + (dx, dy) are frame's at r, outside the marked rects.
    bool Same(const Buffer& frame, const Rect& r, int dx, int dy, bool marked);
    // Flat blocks of the shown pixels (one colour), kept until written.
    void Written(const Rect& r);
    bool Flat(int column, int row, uint32_t* value);
    bool FlatUnder(const Rect& r, uint32_t* value);
    uint8_t& StateAt(int column, int row) { return known_[static_cast<size_t>(row) * columns_ + column]; }

    int block_;
    OwnedBuffer shown_;
    bool valid_ = false;
    int columns_ = 0, rows_ = 0;
    std::vector<uint8_t> known_;    // per block, from the moves of this frame
    std::vector<uint8_t> marked_;   // per block: a marked rect touches it
    std::vector<uint8_t> touched_;  // per block: pieces of moves that fell on it
    std::vector<uint8_t> useful_;
    std::vector<uint8_t> flat_;  // per block: kUnknown, kEqual (flat), kDiffer
    std::vector<uint32_t> flatValue_;
    std::vector<Rect> marks_;    // the damage's rects, made disjoint
    std::vector<int> rowStart_;  // marks_ by block row: indices in rowMarks_
    std::vector<int> rowMarks_, rowFill_;
    std::vector<int> rewritten_;  // blocks a move writes new pixels into
    std::vector<Rect> moved_;     // the moves' destinations outside the marks, disjoint
    std::vector<Rect> pieces_, parts_, next_, dests_;
    std::vector<Rect> laterRects_;  // of one move's destination, what later moves read or cover
    std::vector<Rect> untrusted_;   // moved pieces not carried out: their pixels are not the program's
    std::vector<int> edges_;
    std::vector<Rect> movedParts_;
    std::vector<int> movedPartEnds_;
    std::vector<std::pair<int, int>> spans_, minus_, last_, scratch_;
};

// The union of rects as rectangles that do not overlap (bands from top to
// bottom, spans from left to right within a band, equal spans of bands that
// touch merged into one).
void Disjoint(const Rect* rects, int count, std::vector<Rect>* out, std::vector<int>* edges,
              std::vector<std::pair<int, int>>* spans, std::vector<std::pair<int, int>>* last);

}  // namespace px
