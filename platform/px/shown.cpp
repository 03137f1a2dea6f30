#include "shown.h"

#include <algorithm>
#include <cstring>

namespace px {
namespace {

using Spans = std::vector<std::pair<int, int>>;

// The spans of the rects that cover the band [y0, y1), sorted and merged.
void SpansOf(const Rect* rects, int count, int y0, int y1, Spans* spans) {
    spans->clear();
    for (int i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        if (!Empty(r) && r.top <= y0 && r.bottom >= y1) spans->emplace_back(r.left, r.right);
    }
    std::sort(spans->begin(), spans->end());
    size_t n = 0;
    for (const auto& s : *spans) {
        if (n && s.first <= (*spans)[n - 1].second) {
            (*spans)[n - 1].second = std::max((*spans)[n - 1].second, s.second);
        } else {
            (*spans)[n++] = s;
        }
    }
    spans->resize(n);
}

// spans minus the (sorted, disjoint) minus, in place.
void SubtractSpans(Spans* spans, const Spans& minus, Spans* scratch) {
    scratch->clear();
    size_t j = 0;
    for (auto [left, right] : *spans) {
        while (j < minus.size() && minus[j].second <= left) ++j;
        for (size_t k = j; k < minus.size() && minus[k].first < right; ++k) {
            if (minus[k].first > left) scratch->emplace_back(left, minus[k].first);
            left = std::max(left, minus[k].second);
        }
        if (left < right) scratch->emplace_back(left, right);
    }
    spans->swap(*scratch);
}

void AddEdges(const Rect* rects, int count, std::vector<int>* edges) {
    for (int i = 0; i < count; ++i) {
        if (Empty(rects[i])) continue;
        edges->push_back(rects[i].top);
        edges->push_back(rects[i].bottom);
    }
}

// Bands between the edges, each band's spans (from spansOf) as rects; equal
// spans of bands that touch become one rect.
template <typename Of>
void Sweep(std::vector<int>* edges, Of&& spansOf, std::vector<Rect>* out, Spans* spans, Spans* last) {
    out->clear();
    std::sort(edges->begin(), edges->end());
    edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    last->clear();
    size_t lastStart = 0;
    int lastBottom = 0;
    for (size_t e = 0; e + 1 < edges->size(); ++e) {
        const int y0 = (*edges)[e], y1 = (*edges)[e + 1];
        spansOf(y0, y1, spans);
        if (!spans->empty() && lastBottom == y0 && *spans == *last) {
            for (size_t i = 0; i < spans->size(); ++i) (*out)[lastStart + i].bottom = y1;
        } else {
            lastStart = out->size();
            for (const auto& s : *spans) out->push_back(Rect{s.first, y0, s.second, y1});
            last->swap(*spans);
        }
        lastBottom = y1;
    }
}

// Rects of one band ending at bottom stay candidates to grow into the next
// band; the others are finished and go before 'above'.
void FinishBand(std::vector<Rect>* v, size_t* above, int bottom) {
    size_t keep = *above;
    for (size_t i = *above; i < v->size(); ++i)
        if ((*v)[i].bottom == bottom) std::swap((*v)[keep++], (*v)[i]);
    std::rotate(v->begin() + static_cast<long>(*above), v->begin() + static_cast<long>(keep), v->end());
    *above = v->size() - (keep - *above);
}

// Adds r (a run of one band) to v, growing a rect of the band above with the same span.
void AddRun(std::vector<Rect>* v, size_t above, size_t bandStart, const Rect& r) {
    for (size_t i = above; i < bandStart; ++i) {
        Rect& o = (*v)[i];
        if (o.left == r.left && o.right == r.right && o.bottom == r.top) {
            o.bottom = r.bottom;
            return;
        }
    }
    v->push_back(r);
}

// Rows of a block: a call of memcmp a row costs more than the compare.
bool RowsSame(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB, size_t bytes, int rows) {
    using V = uint64_t __attribute__((vector_size(16)));
    for (int y = 0; y < rows; ++y, a += pitchA, b += pitchB) {
        V d = {0, 0};
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16) {
            V x, z;
            std::memcpy(&x, a + i, 16);
            std::memcpy(&z, b + i, 16);
            d |= x ^ z;
        }
        uint64_t rest = d[0] | d[1];
        for (; i < bytes; ++i) rest |= static_cast<uint64_t>(a[i] ^ b[i]);
        if (rest) return false;
    }
    return true;
}

// The first of rows that differ, or rows if none do; pitches may be negative.
int FirstDiffering(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB, size_t bytes, int rows) {
    int y = 0;
    for (; y < rows && RowsSame(a, pitchA, b, pitchB, bytes, 1); ++y, a += pitchA, b += pitchB) {}
    return y;
}

}  // namespace

void Disjoint(const Rect* rects, int count, std::vector<Rect>* out, std::vector<int>* edges,
              std::vector<std::pair<int, int>>* spans, std::vector<std::pair<int, int>>* last) {
    edges->clear();
    AddEdges(rects, count, edges);
    Sweep(
        edges, [&](int y0, int y1, Spans* s) { SpansOf(rects, count, y0, y1, s); }, out, spans, last);
}

bool Shown::Same(const Buffer& frame, const Rect& r, int dx, int dy, bool marked) {
    const Buffer& s = shown_.view();
    const int bpp = BytesPerPixel(frame.format);
    parts_.assign(1, r);
    if (marked) {
        // What the marks cover is compared by itself, later.
        const int row = r.top / block_;
        for (int i = rowStart_[static_cast<size_t>(row)]; i < rowStart_[static_cast<size_t>(row) + 1]; ++i) {
            const Rect& m = marks_[static_cast<size_t>(rowMarks_[static_cast<size_t>(i)])];
            if (Empty(Intersect(m, r))) continue;
            next_.clear();
            for (const Rect& q : parts_) Subtract(q, m, [&](const Rect& x) { next_.push_back(x); });
            parts_.swap(next_);
        }
    }
    for (const Rect& q : parts_)
        if (!RowsSame(s.At(q.left + dx, q.top + dy), s.pitch, frame.At(q.left, q.top), frame.pitch,
                      static_cast<size_t>(q.Width()) * bpp, q.Height()))
            return false;
    return true;
}

void Shown::Written(const Rect& r) {
    if (Empty(r)) return;
    for (int row = r.top / block_; row <= (r.bottom - 1) / block_; ++row)
        std::memset(&flat_[static_cast<size_t>(row) * columns_ + r.left / block_], kUnknown,
                    static_cast<size_t>((r.right - 1) / block_ - r.left / block_ + 1));
}

bool Shown::Flat(int column, int row, uint32_t* value) {
    const size_t i = static_cast<size_t>(row) * columns_ + column;
    if (flat_[i] == kUnknown) {
        // Once seen, kept until the block is written again.
        const Buffer& s = shown_.view();
        const int bpp = BytesPerPixel(s.format);
        const int x0 = column * block_, y0 = row * block_;
        const int w = std::min(block_, s.width - x0), h = std::min(block_, s.height - y0);
        const uint8_t* first = s.At(x0, y0);
        const size_t bytes = static_cast<size_t>(w) * bpp;
        bool flat = std::memcmp(first, first + bpp, bytes - bpp) == 0 &&
                    RowsSame(s.At(x0, y0 + 1), s.pitch, first, 0, bytes, h - 1);
        flat_[i] = flat ? kEqual : kDiffer;
        uint32_t v = 0;
        std::memcpy(&v, first, static_cast<size_t>(bpp));
        flatValue_[i] = v;
    }
    *value = flatValue_[i];
    return flat_[i] == kEqual;
}

// Whether every block under r (of the shown pixels) is flat in one colour.
bool Shown::FlatUnder(const Rect& r, uint32_t* value) {
    bool any = false;
    for (int row = r.top / block_; row <= (r.bottom - 1) / block_; ++row) {
        for (int c = r.left / block_; c <= (r.right - 1) / block_; ++c) {
            uint32_t v = 0;
            if (!Flat(c, row, &v) || (any && v != *value)) return false;
            *value = v;
            any = true;
        }
    }
    return any;
}

bool Shown::ChangedParts(const Rect& dest, int dx, int dy) {
    const Buffer& s = shown_.view();
    const int bpp = BytesPerPixel(s.format);
    const int B = block_;
    const size_t first = movedParts_.size();
    size_t above = first;
    for (int top = dest.top; top < dest.bottom;) {
        const int bottom = std::min((top / B + 1) * B, dest.bottom), h = bottom - top;
        const size_t bandStart = movedParts_.size();
        Rect run{0, 0, 0, 0};
        for (int left = dest.left; left <= dest.right;) {
            const int right = std::min((left / B + 1) * B, dest.right);
            Rect part{0, 0, 0, 0};
            if (left < dest.right) {
                const size_t bytes = static_cast<size_t>(right - left) * bpp;
                const uint8_t *to = s.At(left, top), *from = s.At(left - dx, top - dy);
                const int y0 = FirstDiffering(to, s.pitch, from, s.pitch, bytes, h);
                if (y0 < h) {
                    const size_t last = static_cast<size_t>(h - 1) * s.pitch;
                    const int y1 = h - FirstDiffering(to + last, -s.pitch, from + last, -s.pitch, bytes, h - y0);
                    part = Rect{left, top + y0, right, top + y1};
                }
            }
            // Blocks side by side with the same rows go as one.
            if (!Empty(part) && !Empty(run) && run.right == part.left && run.top == part.top &&
                run.bottom == part.bottom) {
                run.right = part.right;
            } else {
                if (!Empty(run)) AddRun(&movedParts_, above, bandStart, run);
                run = part;
            }
            if (left == dest.right) break;
            left = right;
        }
        FinishBand(&movedParts_, &above, bottom);
        top = bottom;
    }
    return movedParts_.size() > first;
}

void Shown::Evaluate(const Buffer& frame, const Move* moves, int index, int count, std::vector<Move>* out) {
    const Move& m = moves[index];
    const Rect& dest = dests_[static_cast<size_t>(index)];
    if (Empty(dest) || (m.dx == 0 && m.dy == 0)) return;
    const int B = block_;
    const int c0 = dest.left / B, c1 = (dest.right - 1) / B, r0 = dest.top / B, r1 = (dest.bottom - 1) / B;
    pieces_.clear();
    rewritten_.clear();
    // What the later moves read or cover of this one's destination.
    laterRects_.clear();
    Rect laterAll{0, 0, 0, 0}, untrustedAll{0, 0, 0, 0};  // bounds: most blocks lie outside both
    for (int j = index + 1; j < count; ++j) {
        const Rect& d = dests_[static_cast<size_t>(j)];
        for (const Rect& r : {d, Shifted(d, -moves[j].dx, -moves[j].dy)})
            if (!Empty(Intersect(r, dest))) {
                laterRects_.push_back(Intersect(r, dest));
                laterAll = Union(laterAll, laterRects_.back());
            }
    }
    for (const Rect& u : untrusted_) untrustedAll = Union(untrustedAll, u);
    size_t above = 0;
    for (int row = r0; row <= r1; ++row) {
        const int top = std::max(row * B, dest.top), bottom = std::min((row + 1) * B, dest.bottom);
        for (int c = c0; c <= c1; ++c) {
            const Rect p{std::max(c * B, dest.left), top, std::min((c + 1) * B, dest.right), bottom};
            uint8_t& k = StateAt(c, row);
            const bool marked = marked_[static_cast<size_t>(row) * columns_ + c] != 0;
            // A later move reads or covers it: moved as the program moved it.
            bool later = false;
            if (!Empty(Intersect(p, laterAll)))
                for (size_t j = 0; j < laterRects_.size() && !later; ++j) later = !Empty(Intersect(p, laterRects_[j]));
            const bool full = p.Width() == B && p.Height() == B;
            uint8_t use = kMust;
            if (!later) {
                // Outside the marks the move reproduces what the program's own
                // move made, while its source holds what the program's did.
                bool trusted = true;
                const Rect from = Shifted(p, -m.dx, -m.dy);
                if (!Empty(Intersect(from, untrustedAll)))
                    for (const Rect& u : untrusted_) trusted = trusted && Empty(Intersect(u, from));
                // A move of one flat colour onto the same changes nothing, as
                // the move itself is trusted: known without reading a pixel.
                uint32_t a = 0, b = 1;
                const bool before = (trusted && !marked && FlatUnder(p, &a) && FlatUnder(from, &b) && a == b) ||
                                    Same(frame, p, 0, 0, marked);
                // Moved only where the move makes it right and it was not right already.
                const bool useful = !before && (trusted || Same(frame, p, -m.dx, -m.dy, marked));
                use = useful ? kMust : before && trusted ? kHarmless : kNot;
                const bool equal = before || useful;
                k = !equal   ? (full && !marked ? kDiffer : kUnknown)
                    : marked ? kOutsideMarks
                    : full   ? kEqual
                             : kOutsideMarks;
            } else {
                k = kUnknown;
            }
            // Another move's piece of the block: neither tells for the whole.
            uint8_t& t = touched_[static_cast<size_t>(row) * columns_ + c];
            if (t && !full) k = kUnknown;
            t = 1;
            useful_[static_cast<size_t>(c - c0)] = use;
            // What a move leaves as it was keeps its flatness.
            if (use == kMust || marked) rewritten_.push_back(static_cast<int>(row * columns_ + c));
        }
        // Runs of blocks to move; a short gap of blocks the move leaves as
        // they are goes along, as one copy costs less than two.
        const size_t bandStart = pieces_.size();
        for (int c = c0; c <= c1;) {
            if (useful_[static_cast<size_t>(c - c0)] != kMust) {
                ++c;
                continue;
            }
            int last = c;
            for (int e = c + 1; e <= c1 && e - last <= kBridge; ++e) {
                const uint8_t u = useful_[static_cast<size_t>(e - c0)];
                if (u == kNot) break;
                if (u == kMust) last = e;
            }
            AddRun(&pieces_, above, bandStart,
                   Rect{std::max(c * B, dest.left), top, std::min((last + 1) * B, dest.right), bottom});
            c = last + 1;
        }
        FinishBand(&pieces_, &above, bottom);
    }
    // Carried out away from the overlap, as one copy of the whole block would
    // be; along the rows from the top, so that a host may copy a piece to the
    // right by way of the row above, which the pieces after it do not read.
    std::sort(pieces_.begin(), pieces_.end(), [&](const Rect& a, const Rect& b) {
        if (a.top != b.top) return m.dy > 0 ? a.top > b.top : a.top < b.top;
        return m.dx > 0 ? a.left > b.left : a.left < b.left;
    });
    for (int i : rewritten_) flat_[static_cast<size_t>(i)] = kUnknown;  // read no more in this move
    const size_t first = out->size();
    const Buffer& s = shown_.view();
    for (const Rect& p : pieces_) {
        const Rect from = Shifted(p, -m.dx, -m.dy);
        bool clean = out->size() < static_cast<size_t>(kMaxMoves);
        // A source an earlier piece wrote into no longer holds what was compared.
        for (size_t i = first; i < out->size() && clean; ++i)
            clean = Empty(Intersect(from, Shifted((*out)[i].from, m.dx, m.dy)));
        if (clean) {
            // A piece whose blocks show what it would bring already changes nothing.
            if (!ChangedParts(p, m.dx, m.dy)) continue;
            Copy(s, p.left, p.top, s, from.left, from.top, p.Width(), p.Height());
            out->push_back(Move{from, m.dx, m.dy});
            movedPartEnds_.push_back(static_cast<int>(movedParts_.size()));
            continue;
        }
        // Not moved: what is there is left to the comparison, and no later move may trust it.
        untrusted_.push_back(p);
        for (int row = p.top / B; row <= (p.bottom - 1) / B; ++row)
            for (int c = p.left / B; c <= (p.right - 1) / B; ++c) StateAt(c, row) = kUnknown;
    }
}

bool Shown::Take(const Buffer& frame, const Rect* rects, int rectCount, const Move* moves, int moveCount,
                 std::vector<Rect>* outRects, std::vector<Move>* outMoves) {
    outRects->clear();
    outMoves->clear();
    movedParts_.clear();
    movedPartEnds_.clear();
    const Buffer& s = shown_.view();
    const int B = block_;
    if (shown_.empty() || s.width != frame.width || s.height != frame.height || s.format != frame.format) {
        shown_.Reset(frame.width, frame.height, frame.format);
        valid_ = false;
        columns_ = (frame.width + B - 1) / B;
        rows_ = (frame.height + B - 1) / B;
        // Room for the most a frame may hold: a frame allocates nothing.
        const size_t blocks = static_cast<size_t>(columns_ + 1) * static_cast<size_t>(rows_ + 1);
        const size_t n = 4 * blocks + 4 * kMaxMoves + 256;
        known_.reserve(blocks);
        marked_.reserve(blocks);
        touched_.reserve(blocks);
        useful_.reserve(static_cast<size_t>(columns_));
        rowStart_.reserve(static_cast<size_t>(rows_) + 1);
        rowFill_.reserve(static_cast<size_t>(rows_) + 1);
        for (std::vector<Rect>* v : {&marks_, &moved_, &pieces_, &parts_, &next_, &dests_, &untrusted_}) v->reserve(n);
        rowMarks_.reserve(n);
        rewritten_.reserve(blocks);
        movedParts_.reserve(blocks + 4 * kMaxMoves);
        movedPartEnds_.reserve(kMaxMoves);
        laterRects_.reserve(4 * kMaxMoves);
        edges_.reserve(2 * n);
        for (Spans* v : {&spans_, &minus_, &last_, &scratch_}) v->reserve(n);
        outRects->reserve(n);
        outMoves->reserve(kMaxMoves);
    }
    if (!valid_) {
        Copy(shown_.view(), 0, 0, frame, 0, 0, frame.width, frame.height);
        flat_.assign(static_cast<size_t>(columns_) * rows_, kUnknown);
        flatValue_.assign(static_cast<size_t>(columns_) * rows_, 0);
        valid_ = true;
        return false;
    }
    const Rect whole{0, 0, frame.width, frame.height};

    // The marked area, and the blocks it touches.
    pieces_.clear();
    for (int i = 0; i < rectCount; ++i) pieces_.push_back(Intersect(rects[i], whole));
    Disjoint(pieces_.data(), static_cast<int>(pieces_.size()), &marks_, &edges_, &spans_, &last_);
    known_.assign(static_cast<size_t>(columns_) * rows_, kUnknown);
    marked_.assign(static_cast<size_t>(columns_) * rows_, 0);
    touched_.assign(static_cast<size_t>(columns_) * rows_, 0);
    rowStart_.assign(static_cast<size_t>(rows_) + 1, 0);
    for (const Rect& m : marks_) {
        for (int row = m.top / B; row <= (m.bottom - 1) / B; ++row) {
            ++rowStart_[static_cast<size_t>(row) + 1];
            for (int c = m.left / B; c <= (m.right - 1) / B; ++c) marked_[static_cast<size_t>(row) * columns_ + c] = 1;
        }
    }
    for (int row = 0; row < rows_; ++row)
        rowStart_[static_cast<size_t>(row) + 1] += rowStart_[static_cast<size_t>(row)];
    rowMarks_.assign(static_cast<size_t>(rowStart_[static_cast<size_t>(rows_)]), 0);
    rowFill_.assign(rowStart_.begin(), rowStart_.end() - 1);
    for (size_t i = 0; i < marks_.size(); ++i)
        for (int row = marks_[i].top / B; row <= (marks_[i].bottom - 1) / B; ++row)
            rowMarks_[static_cast<size_t>(rowFill_[static_cast<size_t>(row)]++)] = static_cast<int>(i);
    useful_.assign(static_cast<size_t>(columns_), 0);

    dests_.clear();
    untrusted_.clear();
    for (int i = 0; i < moveCount; ++i)
        dests_.push_back(Intersect(Shifted(Intersect(moves[i].from, whole), moves[i].dx, moves[i].dy), whole));
    for (int i = 0; i < moveCount; ++i) Evaluate(frame, moves, i, moveCount, outMoves);

    // The moves' destinations outside the marks.
    edges_.clear();
    AddEdges(dests_.data(), moveCount, &edges_);
    AddEdges(marks_.data(), static_cast<int>(marks_.size()), &edges_);
    Sweep(
        &edges_,
        [&](int y0, int y1, Spans* sp) {
            SpansOf(dests_.data(), moveCount, y0, y1, sp);
            if (sp->empty()) return;
            SpansOf(marks_.data(), static_cast<int>(marks_.size()), y0, y1, &minus_);
            SubtractSpans(sp, minus_, &scratch_);
        },
        &moved_, &spans_, &last_);

    // What differs, block by block, of the marks and of the rest of the destinations.
    for (const std::vector<Rect>* area : {&marks_, &moved_}) {
        for (const Rect& a : *area) {
            const int c0 = a.left / B, c1 = (a.right - 1) / B;
            size_t above = outRects->size();
            for (int row = a.top / B; row <= (a.bottom - 1) / B; ++row) {
                const int top = std::max(row * B, a.top), bottom = std::min((row + 1) * B, a.bottom);
                const size_t bandStart = outRects->size();
                int run = -1;
                for (int c = c0; c <= c1 + 1; ++c) {
                    bool changed = false;
                    if (c <= c1) {
                        const uint8_t k = StateAt(c, row);
                        const Rect p{std::max(c * B, a.left), top, std::min((c + 1) * B, a.right), bottom};
                        const bool known = k == kEqual || (k == kOutsideMarks && area == &moved_);
                        changed = k == kDiffer || (!known && !Same(frame, p, 0, 0, false));
                    }
                    if (changed && run < 0) run = c;
                    if (changed || run < 0) continue;
                    AddRun(outRects, above, bandStart,
                           Rect{std::max(run * B, a.left), top, std::min(c * B, a.right), bottom});
                    run = -1;
                }
                FinishBand(outRects, &above, bottom);
            }
        }
    }
    for (const Rect& r : *outRects) {
        Copy(shown_.view(), r.left, r.top, frame, r.left, r.top, r.Width(), r.Height());
        Written(r);
    }
    return true;
}

}  // namespace px
