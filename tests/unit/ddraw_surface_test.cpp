// Off-screen surfaces: block copies (moves within a surface, refused
// rectangles, format conversion, scaling), the locked memory layout, the busy
// blitter, and loss and restore.
#include "ddraw_support.h"

#include "platform/ddraw/ddraw.h"
#include "platform/user/user.h"

namespace {

using ddtest::DDrawTest;
using ddtest::Pixels;

// The copy tests fill surfaces with a known pattern, build the expected picture from pixels read
// before the call, and compare the whole destination afterwards. That also catches writes outside
// the target rectangle.
class DDrawSurfaceTest : public DDrawTest {};

// Every destination pixel takes the value its source pixel had before the
// copy, whichever way source and destination overlap.
TEST_F(DDrawSurfaceTest, BltFastWithinOneSurfaceIsAMove) {
    constexpr int W = 16, H = 12;
    struct Row {
        const char* name;
        RECT src;
        DWORD x, y;
    };
    // Each direction of overlap needs its own copy order. For "right by 1", a plain left-to-right
    // loop would write (0, 0) over (1, 0), then read (1, 0) as the source of (2, 0) and smear
    // column 0 along the row. The same happens with rows when moving down from the top.
    const Row rows[] = {
        {"left by 1", {1, 0, W, H}, 0, 0},
        {"left by 2", {2, 0, W, H}, 0, 0},
        {"right by 1", {0, 0, W - 1, H}, 1, 0},
        {"right by 2", {0, 0, W - 2, H}, 2, 0},
        {"up by 1", {0, 1, W, H}, 0, 0},
        {"up by 2", {0, 2, W, H}, 0, 0},
        {"down by 1", {0, 0, W, H - 1}, 0, 1},
        {"down by 2", {0, 0, W, H - 2}, 0, 2},
        {"inner block down-right", {3, 2, 9, 8}, 4, 3},
        {"inner block up-left", {4, 3, 10, 9}, 3, 2},
    };
    for (int bpp : {16, 24, 32}) {
        IDirectDrawSurface7* s = Make(W, H, bpp);
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << " at " << bpp << " bpp");
            // The surface is shared by all rows of the table, so the pattern is restored before
            // each move.
            FillPattern(s);
            const Pixels before = Read(s);
            // Pixels outside the destination must keep their old value, so the expected picture
            // starts as a full copy. The loop reads from before, not from expected, so overlap
            // cannot affect the model.
            Pixels expected = before;
            for (int y = row.src.top; y < row.src.bottom; ++y)
                for (int x = row.src.left; x < row.src.right; ++x)
                    expected[(row.y + y - row.src.top) * W + row.x + x - row.src.left] = before[y * W + x];
            RECT src = row.src;
            ASSERT_EQ(s->BltFast(row.x, row.y, s, &src, DDBLTFAST_NOCOLORKEY), DD_OK);
            EXPECT_EQ(Read(s), expected);
        }
    }
}

// No clipping: a rectangle reaching one pixel outside either surface is
// refused and nothing changes; one that touches the edge is copied.
TEST_F(DDrawSurfaceTest, BltFastRefusesRectanglesOutsideEitherSurface) {
    constexpr int W = 20, H = 10;
    IDirectDrawSurface7* dst = Make(W, H, 24);
    IDirectDrawSurface7* src = Make(W, H, 24);
    FillPattern(src, 5);
    // BltFast takes only a destination corner; the size comes from the source rectangle. The
    // corner is unsigned, so -1 arrives as 0xFFFFFFFF, and adding a width of 4 in 32 bits wraps to
    // 3, which looks like a valid right edge.
    struct Row {
        const char* name;
        RECT src;
        DWORD x, y;
        HRESULT result;
    };
    // Right and bottom are exclusive. A 4-wide block at W - 3 = 17 would end at 21, past the width
    // of 20, while one at W - 4 = 16 ends exactly at 20 and is accepted.
    const Row rows[] = {
        {"source left edge outside", {-1, 0, 4, 4}, 0, 0, DDERR_INVALIDRECT},
        {"source top edge outside", {0, -1, 4, 4}, 0, 0, DDERR_INVALIDRECT},
        {"source right edge outside", {W - 3, 0, W + 1, 4}, 0, 0, DDERR_INVALIDRECT},
        {"source bottom edge outside", {0, H - 3, 4, H + 1}, 0, 0, DDERR_INVALIDRECT},
        {"source empty", {3, 3, 3, 6}, 0, 0, DDERR_INVALIDRECT},
        {"source inverted", {6, 3, 3, 6}, 0, 0, DDERR_INVALIDRECT},
        {"destination right edge outside", {0, 0, 4, 4}, W - 3, 0, DDERR_INVALIDRECT},
        {"destination bottom edge outside", {0, 0, 4, 4}, 0, H - 3, DDERR_INVALIDRECT},
        {"destination at a negative x", {0, 0, 4, 4}, static_cast<DWORD>(-1), 0, DDERR_INVALIDRECT},
        {"destination at a negative y", {0, 0, 4, 4}, 0, static_cast<DWORD>(-1), DDERR_INVALIDRECT},
        {"whole surface", {0, 0, W, H}, 0, 0, DD_OK},
        {"touching the right and bottom edges", {W - 4, H - 4, W, H}, W - 4, H - 4, DD_OK},
        {"source at the corner, destination at the origin", {W - 4, H - 4, W, H}, 0, 0, DD_OK},
        {"destination touching the right and bottom edges", {0, 0, 4, 4}, W - 4, H - 4, DD_OK},
    };
    const Pixels source = Read(src);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Seeds 1000 and 5 put the two patterns 995 apart at equal coordinates, so a whole-surface
        // copy that did nothing would show.
        FillPattern(dst, 1000);
        const Pixels before = Read(dst);
        RECT rect = row.src;
        EXPECT_EQ(dst->BltFast(row.x, row.y, src, &rect, 0), row.result);
        // For a refused call this stays equal to before, so a partial copy fails the test as well
        // as a wrong result code.
        Pixels expected = before;
        if (row.result == DD_OK) {
            for (int y = rect.top; y < rect.bottom; ++y)
                for (int x = rect.left; x < rect.right; ++x)
                    expected[(row.y + y - rect.top) * W + row.x + x - rect.left] = source[y * W + x];
        }
        EXPECT_EQ(Read(dst), expected);
    }
    // No rectangle: the whole source.
    FillPattern(dst, 1000);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DD_OK);
    EXPECT_EQ(Read(dst), source);
    // The whole 20-pixel source placed at x = 1 would end at 21, so it is refused, not clipped.
    EXPECT_EQ(dst->BltFast(1, 0, src, nullptr, 0), DDERR_INVALIDRECT);
}

// Rows are padded to four bytes; the padding is zero and no copy writes it.
TEST_F(DDrawSurfaceTest, LockDescribesPaddedRowsWithZeroPadding) {
    struct Row {
        int bpp, width, pitch;
        DWORD r, g, b;
    };
    // The pitch is the row's bytes rounded up to a multiple of four: 510 x 3 = 1530 becomes 1532,
    // 3 x 3 = 9 becomes 12, 511 x 2 = 1022 becomes 1024, and 510 x 4 = 2040 needs no padding.
    const Row rows[] = {
        {24, 510, 1532, 0xFF0000, 0xFF00, 0xFF},
        {24, 3, 12, 0xFF0000, 0xFF00, 0xFF},
        {16, 511, 1024, 0xF800, 0x07E0, 0x001F},
        {32, 510, 2040, 0xFF0000, 0xFF00, 0xFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bpp << " bpp, width " << row.width);
        constexpr int H = 5;
        IDirectDrawSurface7* s = Make(row.width, H, row.bpp);
        IDirectDrawSurface7* white = Make(row.width, H, 32);
        // White has all colour bits set at each depth, so after conversion any 0xFF found in the
        // padding must have been written by a copy.
        WithLock(white, [](const px::Buffer& b) { std::memset(b.bits, 0xFF, size_t(b.pitch) * b.height); });
        ASSERT_EQ(s->Blt(nullptr, white, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        // Moving the row left by one pixel also tries a copy within the surface. At 24 bits and
        // width 3 it moves 6 bytes and must leave bytes 9 to 11 alone.
        RECT shifted{1, 0, row.width, H};
        ASSERT_EQ(s->BltFast(0, 0, s, &shifted, 0), DD_OK);

        DDSURFACEDESC2 d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const DWORD fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
        // Only the listed flags are required; additional ones are allowed.
        EXPECT_EQ(d.dwFlags & fields, fields);
        EXPECT_EQ(d.dwWidth, DWORD(row.width));
        EXPECT_EQ(d.dwHeight, DWORD(H));
        EXPECT_EQ(d.lPitch, row.pitch);
        EXPECT_EQ(d.ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
        EXPECT_EQ(d.ddpfPixelFormat.dwFlags & DDPF_RGB, DWORD(DDPF_RGB));
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, DWORD(row.bpp));
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, row.r);
        EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, row.g);
        EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, row.b);
        EXPECT_EQ(d.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN, DWORD(DDSCAPS_OFFSCREENPLAIN));
        ASSERT_NE(d.lpSurface, nullptr);
        const uint8_t* bytes = static_cast<const uint8_t*>(d.lpSurface);
        // For 510 pixels at 24 bits this is 1530, so bytes 1530 and 1531 are checked as padding.
        // At 32 bits the padding loop has nothing to visit.
        const int used = row.width * row.bpp / 8;
        for (int y = 0; y < H; ++y) {
            for (int i = used; i < row.pitch; ++i)
                EXPECT_EQ(bytes[y * row.pitch + i], 0) << "row " << y << " byte " << i;
            EXPECT_EQ(bytes[y * row.pitch], 0xFF) << "row " << y;
        }
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);

        // A rectangle lock points at the rectangle's first pixel.
        RECT r{2, 3, 3, 4};
        ASSERT_EQ(s->Lock(&r, &d, 0, nullptr), DD_OK);
        // This compares with the address from the earlier lock, so it needs the pixels to stay at
        // one place between locks. At 24 bits and width 3 the offset of (2, 3) is 3 x 12 + 2 x 3 =
        // 42.
        EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface) - bytes, 3 * row.pitch + 2 * row.bpp / 8);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    }
}

// 24 -> 16 -> 32: colours that 5-6-5 holds survive; others come back as
// the nearest 5-6-5 colour widened again.
TEST_F(DDrawSurfaceTest, BltConvertsBetweenFormats) {
    const COLORREF colours[] = {RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 0, 0),
                                RGB(0, 255, 0), RGB(0, 0, 255),     RGB(0x12, 0x34, 0x56)};
    constexpr int N = sizeof colours / sizeof colours[0];
    IDirectDrawSurface7* s24 = Make(N, 2, 24);
    IDirectDrawSurface7* s16 = Make(N, 2, 16);
    IDirectDrawSurface7* s32 = Make(N, 2, 32);
    WithLock(s24, [&](const px::Buffer& b) {
        for (int i = 0; i < N; ++i)
            for (int y = 0; y < 2; ++y) px::SetColorref(b, i, y, colours[i]);
    });
    ASSERT_EQ(s16->Blt(nullptr, s24, nullptr, 0, nullptr), DD_OK);
    ASSERT_EQ(s32->Blt(nullptr, s16, nullptr, 0, nullptr), DD_OK);
    WithLock(s32, [&](const px::Buffer& b) {
        for (int i = 0; i < N; ++i) {
            SCOPED_TRACE(testing::Message() << "colour " << std::hex << colours[i]);
            // The expected colour comes from the px conversions themselves, so this checks that
            // Blt agrees with them, not their rounding.
            const COLORREF expected = px::ToColorref(px::Format::RGB565, px::ToNative(px::Format::RGB565, colours[i]));
            // Row 1 is read because a wrong pitch would not show in row 0: at 24 bits six pixels
            // take 18 bytes of a 20-byte row.
            EXPECT_EQ(px::GetColorref(b, i, 1), expected);
            // 5-6-5 has nothing to supply the fourth byte, so the conversion must write it as
            // zero.
            EXPECT_EQ(b.At(i, 1)[3], 0);
        }
    });
}

TEST_F(DDrawSurfaceTest, BltScalesNearestNeighbourAndClipsTheDestination) {
    IDirectDrawSurface7* src = Make(2, 2, 32);
    IDirectDrawSurface7* dst = Make(6, 6, 32);
    WithLock(src, [](const px::Buffer& b) {
        px::StoreNative(b, 0, 0, 1);
        px::StoreNative(b, 1, 0, 2);
        px::StoreNative(b, 0, 1, 3);
        px::StoreNative(b, 1, 1, 4);
    });
    // 2x2 onto 4x4 at (3, 3): only its top-left 3x3 lies on the surface.
    RECT dr{3, 3, 7, 7};
    ASSERT_EQ(dst->Blt(&dr, src, nullptr, 0, nullptr), DD_OK);
    // The zeros rely on a new surface starting out cleared, since dst is not filled first.
    const Pixels expected = {
        0, 0, 0, 0, 0, 0,  //
        0, 0, 0, 0, 0, 0,  //
        0, 0, 0, 0, 0, 0,  //
        0, 0, 0, 1, 1, 2,  //
        0, 0, 0, 1, 1, 2,  //
        0, 0, 0, 3, 3, 4,  //
    };
    EXPECT_EQ(Read(dst), expected);

    // Equal sizes clipped on the left and top keep the source aligned.
    RECT left{-1, -1, 1, 1};
    ASSERT_EQ(dst->Blt(&left, src, nullptr, 0, nullptr), DD_OK);
    // Only the rectangle's last pixel is visible, so (0, 0) must show source pixel (1, 1), which
    // is 4, and not pixel (0, 0).
    EXPECT_EQ(Read(dst)[0], 4u);

    RECT outside{0, 0, 3, 2};
    // Clipping applies to the destination only; a source rectangle 3 wide on a 2-wide surface is
    // refused.
    EXPECT_EQ(dst->Blt(nullptr, src, &outside, 0, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, 0, nullptr), DDERR_INVALIDPARAMS);
}

// A copy that does not wait fails while the blitter is busy; one that waits
// goes through.
TEST_F(DDrawSurfaceTest, BusyBlitterFailsOnlyCopiesThatDoNotWait) {
    IDirectDrawSurface7* dst = Make(8, 8, 32);
    IDirectDrawSurface7* src = Make(8, 8, 32);
    FillPattern(src);
    // The fault stays on until it is switched off below, so it covers both the refused and the
    // waiting copies.
    host::headless::Current()->FailAlways(host::Fault::BusyBlitter, true);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_NOCOLORKEY), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, 0, nullptr), DDERR_WASSTILLDRAWING);
    // Neither refused copy may have touched the 8 x 8 = 64 cleared pixels. Read can still lock
    // here because it passes DDLOCK_WAIT.
    EXPECT_EQ(Read(dst), Pixels(64, 0));
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Read(dst), Read(src));
    // Without a new pattern the pixels left by BltFast would already match, and a Blt that did
    // nothing would pass.
    FillPattern(dst, 77);
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(dst), Read(src));
    host::headless::Current()->FailAlways(host::Fault::BusyBlitter, false);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DD_OK);
}

// A lost surface refuses every access until Restore, which brings it back
// empty. System memory is never lost with the display.
TEST_F(DDrawSurfaceTest, LostSurfaceRefusesAccessUntilRestoredEmpty) {
    IDirectDrawSurface7* video = Make(8, 4, 24);
    IDirectDrawSurface7* other = Make(8, 4, 24);
    FillPattern(video);
    FillPattern(other);
    ddraw::testing::MarkLost(video);

    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(video->BltFast(0, 0, other, nullptr, 0), DDERR_SURFACELOST);
    // Loss counts on the source side too, even though the destination is intact.
    EXPECT_EQ(other->BltFast(0, 0, video, nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(video->Blt(nullptr, other, nullptr, 0, nullptr), DDERR_SURFACELOST);
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    // Waiting does not help against loss: DDLOCK_WAIT still gets the error at once.
    EXPECT_EQ(video->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    HDC dc = nullptr;
    EXPECT_EQ(video->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(dc, nullptr);
    EXPECT_EQ(other->IsLost(), DD_OK);

    EXPECT_EQ(video->Restore(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
    // Restore gives back memory, not contents: all 8 x 4 = 32 pixels read zero, so a caller has to
    // redraw after it.
    EXPECT_EQ(Read(video), Pixels(32, 0));
    // Restoring a surface that is not lost changes nothing.
    const Pixels kept = Read(other);
    EXPECT_EQ(other->Restore(), DD_OK);
    EXPECT_EQ(Read(other), kept);
}

TEST_F(DDrawSurfaceTest, SurfacesTakeTheScreenFormatUnlessTheyAskForOne) {
    IDirectDrawSurface7* screen = Make(4, 4, 0);
    IDirectDrawSurface7* asked = Make(4, 4, 16);
    // Compared with the current screen format instead of a fixed depth, so the test holds whatever
    // depth the host runs at.
    EXPECT_EQ(ddraw::testing::BitsPerPixel(screen), px::BitsPerPixel(user::ScreenFormat()));
    EXPECT_EQ(ddraw::testing::BitsPerPixel(asked), 16);
    DDPIXELFORMAT pf;
    std::memset(&pf, 0, sizeof pf);
    pf.dwSize = sizeof pf;
    ASSERT_EQ(asked->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBBitCount, 16u);
    EXPECT_EQ(pf.dwGBitMask, 0x07E0u);
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    ASSERT_EQ(asked->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 4u);
    // Four pixels of two bytes fill 8 bytes, already a multiple of four.
    EXPECT_EQ(d.lPitch, 8);
    // GetSurfaceDesc reports the layout only; the pixel address comes from Lock.
    EXPECT_EQ(d.lpSurface, nullptr);
    // The caller must set dwSize before the call, and a zero size is refused even though the rest
    // of the structure is still filled in.
    d.dwSize = 0;
    EXPECT_EQ(asked->GetSurfaceDesc(&d), DDERR_INVALIDPARAMS);
}

}  // namespace
