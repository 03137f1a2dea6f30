// Presentation of what changed: after every kind of write into a surface and
// a copy onto the screen, the host window shows exactly the full picture (the
// surface at its place, the window's own pixels around it), while an unchanged
// picture sends nothing and a small write sends a small area.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ddraw_support.h"
#include "platform/user/surface.h"

namespace {

using ddtest::DDrawTest;

// There is no WM_PAINT handling of its own: DefWindowProcA validates the window and erases it with
// the class brush, so the pixels around the picture are plain white.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Empties the queue, but for at most 10000 messages: a window that keeps invalidating itself would
// get WM_PAINT again and again and hang the test. Show and the checks call this before they read
// the host's frame or counters.
void Pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // presents what was painted
}

// Draws through the surface's DC.
void WithDC(IDirectDrawSurface7* s, const std::function<void(HDC)>& fn) {
    // A failed GetDC returns from this helper alone, before fn runs. DirectDraw keeps the surface
    // busy while its DC is out, so fn must not blit to or lock the same surface.
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    fn(dc);
    s->ReleaseDC(dc);
}

// At this size and place the picture covers columns 20 to 139 and rows 10 to 99 of the 300 by 200
// window, which leaves the window's own pixels visible on all four sides.
constexpr int kWorkW = 120, kWorkH = 90;
constexpr POINT kAt{20, 10};  // the picture's place in the client area

// Fixture with one window, the primary surface clipped to it and two off-screen surfaces of equal
// size. work_ is the picture most tests write to, and other_ serves as a source and as a rival
// picture at the same place.
class Present : public DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        host_ = host::headless::Current();
        ASSERT_NE(host_, nullptr);
        // A window class stays registered for the whole process and a second registration of the
        // same name fails, so this runs once for all tests of the fixture. A failed attempt leaves
        // the flag false and is tried again.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = PlainProc;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "PresentTest";
            registered = RegisterClassA(&wc) != 0;
        }
        // A popup without caption or border has its client area at the window's corner, so client
        // (0, 0) is screen (200, 100).
        window_ = CreateWindowExA(0, "PresentTest", "present", WS_POPUP | WS_VISIBLE, 200, 100, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        Pump();
        ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC2 d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(dd_->CreateSurface(&d, &primary_, nullptr), DD_OK);
        surfaces_.push_back(primary_);
        IDirectDrawClipper* clipper = nullptr;
        ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
        clipper->SetHWnd(0, window_);
        primary_->SetClipper(clipper);
        // The primary surface holds its own reference after SetClipper, so the local one can go
        // here while the clipper stays in force.
        clipper->Release();
        work_ = Make(kWorkW, kWorkH, 0);
        other_ = Make(kWorkW, kWorkH, 0);
        // The two surfaces get different pattern arguments, so that pixels taken from the wrong
        // surface can be told apart.
        FillPattern(work_, 3);
        FillPattern(other_, 11);
        // Tests start with work_ already on the host window. AStillPictureSendsNothing relies on
        // this, as it counts from its first line.
        Show();
    }
    void TearDown() override {
        // The window goes first and its last messages are pumped while the base fixture's objects
        // still exist.
        DestroyWindow(window_);
        Pump();
        DDrawTest::TearDown();
    }

    // Looks the window up anew at each call and dereferences the result, so window_ must be alive,
    // as it must for Sent and Moved, which go through here.
    host::WindowId HostId() { return user::HostIdOf(*user::Find(window_)); }
    // A running total for the window, as is movedPixels. One reading says little, so tests take a
    // difference around the write they measure.
    uint64_t Sent() { return host_->Window(HostId())->presentedPixels; }
    uint64_t Moved() { return host_->Window(HostId())->movedPixels; }

    // The program's presentation: the whole surface onto its place on the screen.
    void Show(IDirectDrawSurface7* s = nullptr) {
        RECT client;
        GetClientRect(window_, &client);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        // The primary surface is addressed in screen coordinates. With the client area at (200,
        // 100) this gives {220, 110, 340, 200}, exactly 120 by 90, so the copy is not scaled.
        RECT dest{origin.x + kAt.x, origin.y + kAt.y, origin.x + kAt.x + kWorkW, origin.y + kAt.y + kWorkH};
        // Without an argument work_ is shown. The copy alone does not present: the Pump after it
        // does, so the counters and the frame are up to date when Show returns.
        ASSERT_EQ(primary_->Blt(&dest, s ? s : work_, nullptr, 0, nullptr), DD_OK);
        Pump();
    }

    // What the host shows equals the surface at its place, and a presentation
    // of everything (an expose) changes nothing.
    void ExpectFullPicture(const std::string& what, IDirectDrawSurface7* shown = nullptr) {
        // Taken before the expose below, because that sends everything and would hide an area the
        // small update had missed.
        const px::OwnedBuffer frame = host_->Frame(HostId());
        ASSERT_FALSE(frame.empty()) << what;
        // Read through GetPixel: a Lock would mark the surface for comparison.
        int wrong = 0;
        WithDC(shown ? shown : work_, [&](HDC dc) {
            // Mismatches are counted and reported once, since a check per pixel could print up to
            // 10800 failures. This pass covers the picture's area; the row comparison further down
            // covers the whole window.
            for (int y = 0; y < kWorkH; ++y)
                for (int x = 0; x < kWorkW; ++x)
                    wrong += px::GetColorref(frame.view(), kAt.x + x, kAt.y + y) != GetPixel(dc, x, y);
        });
        EXPECT_EQ(wrong, 0) << what << ": pixels of the picture not as the surface holds them";
        // After this the host has received the full window, which also raises the counters. A
        // caller that measures afterwards has to call Show and take new readings first.
        host_->InjectWindowEvent(HostId(), host::Event::Type::Exposed);
        Pump();
        const px::OwnedBuffer all = host_->Frame(HostId());
        const px::Buffer& a = frame.view();
        const px::Buffer& b = all.view();
        // The sizes must agree before the rows are compared, because memcmp reads a.width pixels
        // of 4 bytes from both frames.
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        wrong = 0;
        for (int y = 0; y < a.height; ++y)
            wrong += std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.width) * 4) != 0;
        EXPECT_EQ(wrong, 0) << what << ": rows that differ from a presentation of everything";
    }

    host::headless::Backend* host_ = nullptr;
    HWND window_ = nullptr;
    IDirectDrawSurface7* primary_ = nullptr;
    IDirectDrawSurface7* work_ = nullptr;
    IDirectDrawSurface7* other_ = nullptr;
};

// Runs a table of writes one after another on the same surface, so each row starts from what the
// rows before it left. The limits therefore have to hold for whatever content is there, and a new
// row changes the ground for those below it.
TEST_F(Present, EveryKindOfWriteReachesTheHostAndNoMore) {
    // As the largest value of the type it makes the upper limit always hold, leaving the demand
    // that something is sent.
    constexpr uint64_t kAny = UINT64_MAX;
    struct Row {
        const char* what;
        std::function<void()> write;
        uint64_t maxSent;  // pixels the write may send at most
        bool moves;        // it reaches the host as moved blocks
    };
    // Builds a write that copies rectangle r of work_ to (x, y) in work_ itself. Everything is
    // captured by value since the closure runs long after this call, and r is copied again because
    // BltFast takes a pointer to a non-const RECT.
    auto self = [this](int x, int y, RECT r) {
        return [this, x, y, r] {
            RECT s = r;
            work_->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), work_, &s, DDBLTFAST_NOCOLORKEY);
        };
    };
    // The colour is made from the position, so a dot that turns up at another place, or an old
    // pixel left behind, compares as different.
    auto dot = [this](int x, int y) { WithDC(work_, [x, y](HDC dc) { SetPixel(dc, x, y, RGB(x, y, 7)); }); };
    const Row rows[] = {
        {"nothing written", [] {}, 0, false},
        {"BltFast from another surface",
         [this] {
             // The limit is exactly the written area, 30 by 20 or 600 pixels: sending even one
             // more row or column fails.
             RECT r{0, 0, 30, 20};
             work_->BltFast(10, 10, other_, &r, DDBLTFAST_NOCOLORKEY);
         },
         30 * 20, false},
        {"Blt scaled",
         [this] {
             // The 20 by 20 source is stretched to 40 by 40, and the limit counts the destination,
             // not the source.
             RECT d{50, 40, 90, 80}, s{0, 0, 20, 20};
             work_->Blt(&d, other_, &s, DDBLT_WAIT, nullptr);
         },
         40 * 40, false},
        {"BltFast of the surface onto itself, one pixel aside", self(1, 0, RECT{0, 0, kWorkW - 1, kWorkH}), 0, true},
        {"self-move up and left", self(0, 0, RECT{3, 2, kWorkW, kWorkH}), 0, true},
        {"self-move down and right", self(5, 7, RECT{0, 0, kWorkW - 5, kWorkH - 7}), 0, true},
        {"self-move up and right", self(4, 10, RECT{0, 13, 40, 60}), 0, true},
        {"self-move down and left, a small block", self(30, 41, RECT{33, 40, 60, 70}), 0, true},
        {"Blt onto itself, clipped by the surface's edge",
         [this] {
             // Both rectangles are 120 by 90, so nothing is scaled. Clipping leaves columns 0 to
             // 113 and rows 50 to 89, filled from columns 6 to 119 and rows 0 to 39 of the source.
             // The clipped part must still travel as a move, with no pixel sent.
             RECT d{-6, 50, kWorkW - 6, kWorkH + 50}, s{0, 0, kWorkW, kWorkH};
             work_->Blt(&d, work_, &s, DDBLT_WAIT, nullptr);
         },
         0, true},
        {"pixels drawn, then the picture moved over them",
         [dot, self] {
             // The four pixels allowed are these: the dot at (10, 10) lands on (11, 11); the dot
             // at (0, 50) stays and is also copied to (1, 51); the dot at (40, 40) is drawn after
             // the move.
             dot(10, 10);
             dot(0, 50);  // outside the destination: stays where it was
             self(1, 1, RECT{0, 0, kWorkW - 1, kWorkH - 1})();
             dot(40, 40);
         },
         4, true},
        {"a block moved, then moved back and again",
         [self] {
             // The picture goes two columns left and then two right, which restores columns 2 to
             // 119 and leaves old columns 2 and 3 in columns 0 and 1. The last step shifts a 40 by
             // 40 block one right and one up. All of it can be expressed by moves, so nothing may
             // be sent.
             self(0, 0, RECT{2, 0, kWorkW, kWorkH})();
             self(2, 0, RECT{0, 0, kWorkW - 2, kWorkH})();
             self(11, 9, RECT{10, 10, 50, 50})();
         },
         0, true},
        {"Lock of a part, one pixel written, then the picture moved",
         [this, self] {
             // The part is 20 by 10 pixels, so (7, 3) lies inside it. Inverting the old value
             // guarantees a change whatever the earlier rows left there.
             RECT part{70, 30, 90, 40};
             WithLock(
                 work_, [](const px::Buffer& b) { px::StoreNative(b, 7, 3, ~px::LoadNative(b, 7, 3)); }, &part);
             // The move follows the Lock, so the changed pixel has travelled one row down by the
             // time of presentation. A Lock does not say which pixels were written, hence a limit
             // of 16 by 16 in place of a single pixel.
             self(0, 1, RECT{0, 0, kWorkW, kWorkH - 1})();
         },
         16 * 16, true},
        {"Lock of a part, nothing written, then the picture moved",
         [this, self] {
             RECT part{70, 30, 90, 40};
             WithLock(
                 work_, [](const px::Buffer&) {}, &part);
             // A Lock that changed nothing must not cost anything, even when a move comes between
             // it and the presentation.
             self(1, 0, RECT{0, 0, kWorkW - 1, kWorkH})();
         },
         0, true},
        {"the picture moved, then Lock, one pixel written",
         [this, self] {
             // The opposite order to the rows above: the move is already pending when the Lock
             // exposes the pixels, and it must still arrive as a move with just a small area sent.
             self(0, 1, RECT{0, 0, kWorkW, kWorkH - 1})();
             WithLock(work_, [](const px::Buffer& b) { px::StoreNative(b, 7, 3, ~px::LoadNative(b, 7, 3)); });
         },
         16 * 16, true},
        {"Lock, one pixel written",
         [this] {
             WithLock(work_, [](const px::Buffer& b) { px::StoreNative(b, 77, 33, ~px::LoadNative(b, 77, 33)); });
         },
         16 * 16, false},
        {"Lock, nothing written", [this] { WithLock(work_, [](const px::Buffer&) {}); }, 0, false},
        {"DC: SetPixel", [dot] { dot(64, 40); }, 1, false},
        {"DC: forty pixels, as forty worms",
         [dot] {
             // 37 has no common factor with the width 120, so the forty x values all differ and
             // the dots are forty separate pixels spread over the picture. Sending one box around
             // them would far exceed the limit of 40.
             for (int i = 0; i < 40; ++i) dot(i * 37 % kWorkW, i * 23 % kWorkH);
         },
         40, false},
        {"DC: FillRect and TextOut",
         [this] {
             WithDC(work_, [](HDC dc) {
                 RECT r{5, 60, 45, 80};
                 FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                 SetBkMode(dc, TRANSPARENT);
                 SetTextColor(dc, RGB(255, 255, 0));
                 // The extent of the text depends on the font, so this row sets no useful upper
                 // limit and relies on the full picture check.
                 TextOutA(dc, 60, 5, "Zenthor", 7);
             });
         },
         kAny, false},
        {"DC: a diagonal line",
         [this] {
             WithDC(work_, [](HDC dc) {
                 // The limit is the box around both end points: columns 3 to 40 are 38 and rows 50
                 // to 85 are 36.
                 MoveToEx(dc, 3, 85, nullptr);
                 LineTo(dc, 40, 50);
             });
         },
         38 * 36, false},
        {"DC: BitBlt from a bitmap",
         [this] {
             WithDC(work_, [](HDC dc) {
                 HDC memory = CreateCompatibleDC(dc);
                 // Made compatible with the surface's DC, because a fresh memory DC holds a
                 // monochrome bitmap and would yield another one.
                 HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
                 HGDIOBJ old = SelectObject(memory, bitmap);
                 BitBlt(memory, 0, 0, 8, 8, nullptr, 0, 0, WHITENESS);
                 BitBlt(dc, 100, 70, 8, 8, memory, 0, 0, SRCCOPY);
                 // A bitmap cannot be deleted while it is selected into a DC, so the old one goes
                 // back first.
                 SelectObject(memory, old);
                 DeleteObject(bitmap);
                 DeleteDC(memory);
             });
         },
         8 * 8, false},
    };
    for (const Row& row : rows) {
        Show();  // after the expose of the last check: the copy the next one builds on
        const uint64_t sentBefore = Sent(), movedBefore = Moved();
        row.write();
        Show();
        const uint64_t sent = Sent() - sentBefore, moved = Moved() - movedBefore;
        EXPECT_LE(sent, row.maxSent) << row.what;
        // A row with moves may also send pixels up to its limit, but one without must not report
        // any moved. A limit of zero without moves means that the host hears nothing at all.
        if (row.moves) {
            EXPECT_GT(moved, 0u) << row.what;
        } else {
            EXPECT_EQ(moved, 0u) << row.what;
            if (row.maxSent) {
                EXPECT_GT(sent, 0u) << row.what;
            }
        }
        ExpectFullPicture(row.what);
    }
}

// Random writes of every kind, the picture presented after each few: the
// host shows the whole picture every time.
TEST_F(Present, RandomWritesAlwaysShowThePicture) {
    // A fixed seed makes the run repeatable, so a failing step can be reached again.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after very few steps, so they are shifted out
        // before the remainder is taken. n must be above zero.
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    // The size is chosen first and the place from what remains, so the rectangle lies wholly
    // inside the surface and is never empty. maxW and maxH must not exceed the surface's size.
    auto randomRect = [&](int maxW, int maxH) {
        const int w = 1 + next(maxW), h = 1 + next(maxH);
        const int x = next(kWorkW - w + 1), y = next(kWorkH - h + 1);
        return RECT{x, y, x + w, y + h};
    };
    for (int step = 0; step < 300; ++step) {
        const int writes = 1 + next(40);
        for (int i = 0; i < writes; ++i) {
            switch (next(6)) {
            case 0:
            case 1: {  // a self-move, often small, sometimes of nearly all
                RECT r = next(3) ? randomRect(40, 40) : randomRect(kWorkW, kWorkH);
                // The shift is -3 to 3 in each direction and then clamped, because BltFast does
                // not clip and rejects a destination beyond the surface. A block 40 wide at x 79
                // shifted by 3 is held at 80.
                const int x = std::clamp<int>(r.left + next(7) - 3, 0, kWorkW - (r.right - r.left));
                const int y = std::clamp<int>(r.top + next(7) - 3, 0, kWorkH - (r.bottom - r.top));
                work_->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), work_, &r, DDBLTFAST_NOCOLORKEY);
                break;
            }
            case 2: {  // a Blt onto itself, clipped by the edges
                RECT s = randomRect(kWorkW, kWorkH);
                RECT d = s;
                // A shift of -10 to 10 without clamping, so the destination may hang over an edge;
                // Blt has the clipping that BltFast lacks.
                const int dx = next(21) - 10, dy = next(21) - 10;
                d.left += dx, d.right += dx, d.top += dy, d.bottom += dy;
                work_->Blt(&d, work_, &s, DDBLT_WAIT, nullptr);
                break;
            }
            case 3: {  // from the other surface
                RECT r = randomRect(30, 30);
                // The block is at most 30 by 30 and starts at x 89 and y 59 at the latest, so it
                // ends within the surface.
                work_->BltFast(static_cast<DWORD>(next(kWorkW - 30)), static_cast<DWORD>(next(kWorkH - 30)), other_, &r,
                               DDBLTFAST_NOCOLORKEY);
                break;
            }
            case 4: {  // a Lock that writes a few pixels, or none
                const int n = next(3);
                const int v = next(1 << 20);
                WithLock(work_, [&](const px::Buffer& b) {
                    // n is 0 to 2, so about a third of these Locks write nothing. The remainders
                    // keep both coordinates inside the surface.
                    for (int k = 0; k < n; ++k) px::StoreNative(b, (v + k * 31) % kWorkW, (v / 7 + k) % kWorkH, v + k);
                });
                break;
            }
            default: {  // pixels and lines through the DC
                const int x = next(kWorkW), y = next(kWorkH), x2 = next(kWorkW), y2 = next(kWorkH);
                const COLORREF c = RGB(next(256), next(256), next(256));
                WithDC(work_, [&](HDC dc) {
                    SetPixel(dc, x, y, c);
                    // The line is drawn for one in four values of x2, so single pixels stay the
                    // more common case.
                    if (x2 % 4 == 0) {
                        MoveToEx(dc, x, y, nullptr);
                        LineTo(dc, x2, y2);
                    }
                });
            }
            }
        }
        Show();
        const px::OwnedBuffer frame = host_->Frame(HostId());
        int wrong = 0;
        WithDC(work_, [&](HDC dc) {
            for (int y = 0; y < kWorkH; ++y)
                for (int x = 0; x < kWorkW; ++x)
                    wrong += px::GetColorref(frame.view(), kAt.x + x, kAt.y + y) != GetPixel(dc, x, y);
        });
        // Stops at the first wrong step, since later steps build on the same picture and would
        // only repeat the failure.
        ASSERT_EQ(wrong, 0) << "after step " << step;
        // Runs after steps 49, 99 and so on up to 299. The expose inside resends everything and
        // would repair an error carried from step to step, so most steps go without it.
        if (step % 50 == 49) ExpectFullPicture("random writes");
    }
    // Resending the whole picture each time would pass every check above; this shows that moves
    // were really used.
    EXPECT_GT(Moved(), 0u);
}

// The copy to the screen is made five times, yet without any change to the surface the total of
// sent pixels must stay exactly the same.
TEST_F(Present, AStillPictureSendsNothing) {
    const uint64_t before = Sent();
    for (int i = 0; i < 5; ++i) Show();
    EXPECT_EQ(Sent(), before);
}

// Here the screen changes while work_ does not. An unchanged surface is no reason to send nothing
// once something else has been drawn at its place.
TEST_F(Present, PaintingOverThePictureAndOtherSurfacesAtItsPlace) {
    // The window's own painting covers the picture; the next copy puts it back.
    InvalidateRect(window_, nullptr, TRUE);
    Pump();
    Show();
    ExpectFullPicture("after the window repainted under the picture");
    // Another surface at the same place, then the first again: each shows whole.
    Show(other_);
    ExpectFullPicture("another surface at the picture's place", other_);
    RECT r{0, 0, 8, 8};
    // other_ is written while on the screen, but work_ is shown before it comes back. The 8 by 8
    // change must survive that detour and appear in the last check.
    other_->BltFast(0, 0, work_, &r, DDBLTFAST_NOCOLORKEY);
    Show();
    ExpectFullPicture("the first surface again");
    Show(other_);
    ExpectFullPicture("the second, written while the first was shown", other_);
}

TEST_F(Present, PopupsOpeningAndClosingOverThePicture) {
    // On the screen the popup covers (230, 120) to (310, 180), which lies wholly within the
    // picture at (220, 110) to (340, 200).
    HWND popup = CreateWindowExA(0, "PresentTest", "popup", WS_POPUP | WS_VISIBLE | WS_CAPTION, 230, 120, 80, 60,
                                 window_, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    Pump();
    // Pixel (30, 30) of the picture is at (250, 140) on the screen, under the popup, so this
    // change is made where the picture is covered.
    WithDC(work_, [](HDC dc) { SetPixel(dc, 30, 30, RGB(9, 9, 9)); });
    Show();
    // While the popup is open the frame is compared just with the one after an expose, not with
    // the surface. The comparison with work_ follows once the popup is gone.
    const px::OwnedBuffer frame = host_->Frame(HostId());
    host_->InjectWindowEvent(HostId(), host::Event::Type::Exposed);
    Pump();
    const px::OwnedBuffer all = host_->Frame(HostId());
    int wrong = 0;
    for (int y = 0; y < frame.view().height; ++y)
        wrong += std::memcmp(frame.view().Row(y), all.view().Row(y), static_cast<size_t>(frame.view().width) * 4) != 0;
    EXPECT_EQ(wrong, 0) << "with the popup over the picture";
    DestroyWindow(popup);
    Pump();
    Show();
    ExpectFullPicture("after the popup closed");
}

}  // namespace
