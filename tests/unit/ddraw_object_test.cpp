// The DirectDraw object and its children: creation, reference counts,
// surface descriptions, the cooperative level and display modes, clippers,
// and the exclusivity of Lock and GetDC.
#include "ddraw_support.h"

#include "platform/ddraw/ddraw.h"
#include "platform/user/user.h"

namespace {

using ddtest::DDrawTest;
using ddtest::OffscreenDesc;

// Exercises the DirectDraw object, its surfaces and its clippers through their public calls,
// checking result codes, reference counts and pixels. The fixture adds a window maker to
// DDrawTest, for the tests that bind a clipper or take the exclusive level. Failures are injected
// through the current headless host: a fault is armed just before the call that should meet it,
// and a later call shows that the object still works. Tests that change the display or the
// cooperative level put them back before they destroy their window.
class DDrawObjectTest : public DDrawTest {
protected:
    // A top-level window of a class of its own.
    static HWND MakeWindow(DWORD style) {
        // The class is registered once for the process, since a second registration of the same
        // name fails. A failed attempt leaves the flag false, so the next call tries again.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "DDrawObjectTest";
            registered = RegisterClassA(&wc) != 0;
        }
        return CreateWindowExA(0, "DDrawObjectTest", "ddraw", style, 0, 0, 640, 480, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
};

TEST_F(DDrawObjectTest, CreateExRefusesOtherInterfacesAndInjectedFailure) {
    // Starting from a non-null pointer proves that the failing call itself clears the output.
    void* out = reinterpret_cast<void*>(1);
    const IID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_TRUE(FAILED(DirectDrawCreateEx(nullptr, &out, other, nullptr)));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(DirectDrawCreateEx(nullptr, nullptr, IID_IDirectDraw7, nullptr), DDERR_INVALIDPARAMS);

    // The arguments below are valid, so the generic error can come only from the armed fault, and
    // the output must still be cleared.
    host::headless::Current()->FailNext(host::Fault::DirectDrawCreate);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DDERR_GENERIC);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DDrawObjectTest, ObjectsCountReferences) {
    EXPECT_EQ(dd_->AddRef(), 2u);
    EXPECT_EQ(dd_->Release(), 1u);
    void* again = nullptr;
    ASSERT_EQ(dd_->QueryInterface(IID_IDirectDraw7, &again), DD_OK);
    EXPECT_EQ(again, dd_);
    // The query returned the same object with a reference added, so the count went from 1 to 2 and
    // this release brings it back to 1.
    EXPECT_EQ(dd_->Release(), 1u);
    const IID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    // A refused query clears the output and adds no reference, so there is nothing to release.
    EXPECT_EQ(dd_->QueryInterface(other, &again), E_NOINTERFACE);
    EXPECT_EQ(again, nullptr);

    // The surface holds its own reference to its clipper, and lets go of the
    // old one when given another.
    IDirectDrawSurface7* s = nullptr;
    DDSURFACEDESC2 d = OffscreenDesc(4, 4, 32);
    ASSERT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
    IDirectDrawClipper* first = nullptr;
    IDirectDrawClipper* second = nullptr;
    ASSERT_EQ(dd_->CreateClipper(0, &first, nullptr), DD_OK);
    ASSERT_EQ(dd_->CreateClipper(0, &second, nullptr), DD_OK);
    IDirectDrawClipper* got = nullptr;
    EXPECT_EQ(s->GetClipper(&got), DDERR_NOCLIPPERATTACHED);
    ASSERT_EQ(s->SetClipper(first), DD_OK);
    ASSERT_EQ(s->GetClipper(&got), DD_OK);
    EXPECT_EQ(got, first);
    // Creation gave one reference, attaching a second and GetClipper a third, so giving back the
    // last leaves 2.
    EXPECT_EQ(got->Release(), 2u);  // ours and the surface's
    ASSERT_EQ(s->SetClipper(second), DD_OK);
    // Replacing the clipper dropped the surface's reference to the first one, so only the test's
    // own was left and this release frees it.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 1u);  // the surface keeps it alive
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);  // and frees it with itself (the leak checker sees the rest)
}

// As on Windows, releasing the DirectDraw object releases the surfaces and
// clippers it made that the program still holds (a failed start-up releases
// only the object).
TEST_F(DDrawObjectTest, ReleasingTheObjectReleasesWhatItMade) {
    // Counts are compared with this starting value, so children already alive do not matter.
    const int before = ddraw::testing::LiveChildren();
    IDirectDraw7* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    IDirectDrawSurface7* kept = nullptr;
    IDirectDrawSurface7* released = nullptr;
    IDirectDrawClipper* attached = nullptr;
    IDirectDrawClipper* loose = nullptr;
    DDSURFACEDESC2 d = OffscreenDesc(8, 8, 32);
    ASSERT_EQ(dd->CreateSurface(&d, &kept, nullptr), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&d, &released, nullptr), DD_OK);
    ASSERT_EQ(dd->CreateClipper(0, &attached, nullptr), DD_OK);
    ASSERT_EQ(dd->CreateClipper(0, &loose, nullptr), DD_OK);
    // This clipper now has two owners, the test and the surface, and the release of the object
    // must still free it exactly once.
    ASSERT_EQ(kept->SetClipper(attached), DD_OK);
    EXPECT_EQ(ddraw::testing::LiveChildren(), before + 4);
    // A child released by hand leaves the object's care at once, so the object must not release it
    // again later.
    EXPECT_EQ(released->Release(), 0u);
    EXPECT_EQ(ddraw::testing::LiveChildren(), before + 3);
    // From here kept, attached and loose point to freed objects and must not be used or released.
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_EQ(ddraw::testing::LiveChildren(), before);
}

TEST_F(DDrawObjectTest, CreateSurfaceValidatesTheDescription) {
    struct Row {
        const char* name;
        void (*edit)(DDSURFACEDESC2&);
        HRESULT result;
    };
    // Each row makes one change to a description that is valid as it stands, which the first row
    // confirms, so the result belongs to that change.
    const Row rows[] = {
        {"valid", [](DDSURFACEDESC2&) {}, DD_OK},
        {"wrong size field", [](DDSURFACEDESC2& d) { d.dwSize = 4; }, DDERR_INVALIDPARAMS},
        {"no caps", [](DDSURFACEDESC2& d) { d.dwFlags &= ~DDSD_CAPS; }, DDERR_INVALIDPARAMS},
        {"no width", [](DDSURFACEDESC2& d) { d.dwFlags &= ~DDSD_WIDTH; }, DDERR_INVALIDPARAMS},
        {"zero height", [](DDSURFACEDESC2& d) { d.dwHeight = 0; }, DDERR_INVALIDPARAMS},
        {"too wide", [](DDSURFACEDESC2& d) { d.dwWidth = 16385; }, DDERR_INVALIDPARAMS},
        {"8 bits per pixel", [](DDSURFACEDESC2& d) { d.ddpfPixelFormat.dwRGBBitCount = 8; }, DDERR_INVALIDPIXELFORMAT},
        {"16 bits with 5-5-5 masks",
         [](DDSURFACEDESC2& d) {
             // Red in bits 10 to 14 and green in bits 5 to 9 give five bits each. The depth alone
             // is not what is refused: a 16-bit display mode and surfaces at its depth are
             // accepted further down.
             d.ddpfPixelFormat.dwRGBBitCount = 16;
             d.ddpfPixelFormat.dwRBitMask = 0x7C00;
             d.ddpfPixelFormat.dwGBitMask = 0x03E0;
         },
         DDERR_INVALIDPIXELFORMAT},
        {"system and video memory at once",
         [](DDSURFACEDESC2& d) { d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY; },
         DDERR_INVALIDPARAMS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DDSURFACEDESC2 d = OffscreenDesc(16, 8, 24);
        row.edit(d);
        // A non-null start shows that a refused creation clears the output.
        IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(1);
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), row.result);
        if (row.result == DD_OK) {
            ASSERT_NE(s, nullptr);
            s->Release();
        } else {
            EXPECT_EQ(s, nullptr);
        }
    }
    // The n-th creation can be made to fail.
    host::headless::Current()->FailNext(host::Fault::CreateSurface, 1);
    DDSURFACEDESC2 d = OffscreenDesc(16, 8, 0);
    IDirectDrawSurface7* ok = nullptr;
    IDirectDrawSurface7* failed = nullptr;
    // The fault was armed with a count of 1, which lets one creation through: this one succeeds
    // and the next fails.
    EXPECT_EQ(dd_->CreateSurface(&d, &ok, nullptr), DD_OK);
    EXPECT_EQ(dd_->CreateSurface(&d, &failed, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(failed, nullptr);
    // The expectation above does not stop the test, so the pointer may still be null here.
    if (ok) ok->Release();
}

// A DC and a lock share the surface's memory, one at a time.
TEST_F(DDrawObjectTest, LockAndDeviceContextExcludeEachOther) {
    IDirectDrawSurface7* s = Make(8, 8, 24);
    IDirectDrawSurface7* other = Make(8, 8, 24);
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    // DirectDraw structures carry their own size, which must be set before the call; a wrong one
    // is refused, as the size row of the description test shows.
    d.dwSize = sizeof d;
    HDC dc = nullptr;

    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
    // The destination is free, but the locked source is enough to refuse the copy.
    EXPECT_EQ(other->BltFast(0, 0, s, nullptr, 0), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);

    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    // A separate variable keeps dc intact, since a failed GetDC can null its output and dc is
    // still needed to draw and to release.
    HDC second = nullptr;
    EXPECT_EQ(s->GetDC(&second), DDERR_SURFACEBUSY);
    SetPixel(dc, 2, 1, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    // The first release ended the context, so the surface has none left to give back.
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);

    // What GDI drew is in the surface's memory.
    WithLock(s, [](const px::Buffer& b) { EXPECT_EQ(px::GetColorref(b, 2, 1), RGB(0x10, 0x20, 0x30)); });

    host::headless::Current()->FailNext(host::Fault::GetSurfaceDC);
    EXPECT_EQ(s->GetDC(&dc), DDERR_GENERIC);
    EXPECT_EQ(dc, nullptr);
    // The injected failure must not leave the surface marked busy, so the next request succeeds.
    EXPECT_EQ(s->GetDC(&dc), DD_OK);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
}

TEST_F(DDrawObjectTest, EachGetDCGivesAFreshContextAndAReleasedOneAnswersNothing) {
    IDirectDrawSurface7* s = Make(8, 8, 32);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // Text colour and background mode are moved off their GDI defaults, black and opaque, so that
    // a reused context would show below.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, TRANSPARENT);
    EXPECT_NE(SetPixel(dc, 2, 2, RGB(200, 0, 0)), CLR_INVALID);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    // The handle's value is deliberately used after its release: it must be refused, even though
    // the pixel it drew still exists.
    EXPECT_EQ(GetPixel(dc, 2, 2), CLR_INVALID) << "a released context is no context";
    HDC again = nullptr;
    ASSERT_EQ(s->GetDC(&again), DD_OK);
    EXPECT_EQ(GetTextColor(again), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(again), OPAQUE);
    EXPECT_EQ(GetPixel(again, 2, 2), RGB(200, 0, 0)) << "the surface's pixels, not the context, persist";
    EXPECT_EQ(s->ReleaseDC(again), DD_OK);
}

TEST_F(DDrawObjectTest, ClipperAndSurfaceFaults) {
    IDirectDrawClipper* clipper = nullptr;
    host::headless::Current()->FailNext(host::Fault::CreateClipper);
    EXPECT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(clipper, nullptr);
    ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);

    HWND window = MakeWindow(WS_OVERLAPPEDWINDOW);
    ASSERT_NE(window, nullptr);
    host::headless::Current()->FailNext(host::Fault::ClipperSetHWnd);
    // The window is valid, so this error is the injected one; the next line is refused for a
    // handle that names no window.
    EXPECT_EQ(clipper->SetHWnd(0, window), DDERR_GENERIC);
    EXPECT_EQ(clipper->SetHWnd(0, reinterpret_cast<HWND>(0x7777)), DDERR_INVALIDPARAMS);
    EXPECT_EQ(clipper->SetHWnd(0, window), DD_OK);
    HWND got = nullptr;
    EXPECT_EQ(clipper->GetHWnd(&got), DD_OK);
    EXPECT_EQ(got, window);

    IDirectDrawSurface7* s = Make(4, 4, 32);
    host::headless::Current()->FailNext(host::Fault::SetClipper);
    EXPECT_EQ(s->SetClipper(clipper), DDERR_GENERIC);
    IDirectDrawClipper* attached = nullptr;
    EXPECT_EQ(s->GetClipper(&attached), DDERR_NOCLIPPERATTACHED);
    // A count of 0 shows that the failed attach took no reference to the clipper.
    EXPECT_EQ(clipper->Release(), 0u);
    DestroyWindow(window);
}

TEST_F(DDrawObjectTest, CooperativeLevelAndDisplayModes) {
    HWND window = MakeWindow(WS_POPUP);
    ASSERT_NE(window, nullptr);
    auto* host = host::headless::Current();

    struct Row {
        const char* name;
        HWND window;
        DWORD flags;
        HRESULT result;
    };
    const Row refused[] = {
        {"full-screen without exclusive", window, DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
        {"exclusive without full-screen", window, DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {"exclusive with a stale window", reinterpret_cast<HWND>(0x7777), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE,
         DDERR_INVALIDPARAMS},
        {"normal and exclusive at once", window, DDSCL_NORMAL | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {"no level", window, 0, DDERR_INVALIDPARAMS},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dd_->SetCooperativeLevel(row.window, row.flags), row.result);
    }
    // None of the refused calls may have made a window exclusive, and without one the mode change
    // below is refused too.
    EXPECT_EQ(user::ExclusiveWindow(), nullptr);
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 24, 0, 0), DDERR_NOEXCLUSIVEMODE);

    host->FailNext(host::Fault::CooperativeLevel);
    // The number is the same three flags spelled out on the next line, full-screen, exclusive and
    // allow-reboot, so only the fault makes this call fail.
    EXPECT_EQ(dd_->SetCooperativeLevel(window, 0x13), DDERR_GENERIC);
    ASSERT_EQ(dd_->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT), DD_OK);
    EXPECT_EQ(user::ExclusiveWindow(), window);

    // A display that takes 640 x 480 only at 16 bits per pixel.
    host->SetAcceptedDepths({16});
    // Refused depths leave the exclusive level in place, so a caller can try 24, then 32, then 16
    // bits without starting again.
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 24, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 32, 0, 0), DDERR_INVALIDMODE);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dwSize = sizeof mode;
    ASSERT_EQ(dd_->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.dwHeight, 480u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);

    // The primary surface is the 640 x 480 screen; off-screen surfaces take its depth.
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    // Only the caps are marked as given: a primary surface takes its size and depth from the
    // current mode, which the description read back confirms.
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7* primary = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&d, &primary, nullptr), DD_OK);
    surfaces_.push_back(primary);
    DDSURFACEDESC2 pd;
    std::memset(&pd, 0, sizeof pd);
    pd.dwSize = sizeof pd;
    ASSERT_EQ(primary->GetSurfaceDesc(&pd), DD_OK);
    EXPECT_EQ(pd.dwWidth, 640u);
    EXPECT_EQ(pd.dwHeight, 480u);
    EXPECT_EQ(pd.ddpfPixelFormat.dwRGBBitCount, 16u);
    // A depth of 0 asks for the display's own, here 16 bits.
    IDirectDrawSurface7* picture = Make(510, 413, 0);
    EXPECT_EQ(ddraw::testing::BitsPerPixel(picture), 16);
    EXPECT_EQ(primary->Blt(nullptr, picture, nullptr, 0, nullptr), DD_OK);
    // The primary can be drawn to, as the line above shows, but copying from it to an off-screen
    // surface is not supported.
    EXPECT_EQ(picture->BltFast(0, 0, primary, nullptr, 0), DDERR_UNSUPPORTED);

    // Back to the desktop.
    EXPECT_EQ(dd_->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(dd_->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(user::ExclusiveWindow(), nullptr);
    // The desktop is back at 32 bits, so the 16-bit mode did not outlast the restore.
    EXPECT_EQ(px::BitsPerPixel(user::ScreenFormat()), 32);
    // Lifts the limit to 16 bits set on the host earlier in this test.
    host->SetAcceptedDepths({24, 32, 16});
    DestroyWindow(window);
}

// Video-memory surfaces are lost by a change of display mode and while the
// exclusive window is minimised; system-memory ones never are.
TEST_F(DDrawObjectTest, DisplayLossLosesVideoSurfacesOnly) {
    HWND window = MakeWindow(WS_POPUP);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    ASSERT_EQ(dd_->SetCooperativeLevel(window, 0x13), DD_OK);
    // With no memory caps given, this surface is treated as video memory and can be lost; the next
    // asks for system memory by name.
    IDirectDrawSurface7* video = Make(8, 8, 0);
    IDirectDrawSurface7* system = Make(8, 8, 0, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    FillPattern(video);
    FillPattern(system);
    // Kept from before the first loss, to compare after both the mode change and the minimising.
    const ddtest::Pixels systemPixels = Read(system);

    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 24, 0, 0), DD_OK);
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);
    EXPECT_EQ(video->Restore(), DD_OK);
    // Restoring gives the memory back but not the picture: all 8 x 8 = 64 pixels read as zero, so
    // a program has to draw them again.
    EXPECT_EQ(Read(video), ddtest::Pixels(64, 0));

    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(user::DisplayLost());
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(video->Restore(), DDERR_SURFACELOST);  // not while the display is away
    EXPECT_EQ(system->IsLost(), DD_OK);
    ShowWindow(window, SW_RESTORE);
    // Showing the window again only makes Restore possible; each lost surface stays lost until it
    // is restored itself.
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);  // the loss outlives the minimised state
    EXPECT_EQ(video->Restore(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
    EXPECT_EQ(Read(system), systemPixels);

    EXPECT_EQ(dd_->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    // Dropping to the normal level also leaves the display mode, with no call to
    // RestoreDisplayMode.
    EXPECT_FALSE(user::InDisplayMode());
    DestroyWindow(window);
}

}  // namespace
