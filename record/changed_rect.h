// The part of a frame that differs from the frame before, which the WebP and
// GIF writers store in place of the whole picture.
#pragma once

#include "platform/px/pixels.h"

namespace record {

struct ChangedRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ChangedRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The smallest rectangle holding every pixel of frame (BGRX32) whose colour
// differs from the same pixel of previous; the unused fourth byte does not
// count. Without previous, the whole frame. Never empty: a frame equal to
// the one before (which a writer may still be handed) gives its top left
// pixel, a frame of one pixel that shows the same.
ChangedRect FindChangedRect(const px::Buffer& frame, const px::Buffer* previous);

}  // namespace record
