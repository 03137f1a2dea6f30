// The headless host as the other tests lean on it: frames, faults, events,
// and the hand-over of work between a test thread and the program's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/host/headless/headless.h"

namespace {

using host::Event;
using host::Fault;
using host::headless::Backend;
using px::Rect;

// Exercises the headless host from both of its sides: the program's calls go through host::Get(),
// while the test injects events, schedules faults and reads back frames through the Backend
// pointer that Install returns. SetUp installs a host before a test, and the tests count on it
// starting without windows, events or fault counts. Events and queued closures wait in the backend
// until a thread calls PollEvent; some tests poll themselves, others start a HostThread that polls
// until it is destroyed.
class HeadlessTest : public testing::Test {
protected:
    void SetUp() override { hb_ = host::headless::Install(); }
    // The client area is 640 x 480 at (10, 20); the test that moves a window counts on that width.
    host::WindowId NewWindow(const char* title = "w") {
        host::WindowDesc d;
        d.title = title;
        d.client = {10, 20, 650, 500};
        return host::Get().CreateWindow(d);
    }
    Backend* hb_ = nullptr;
};

px::OwnedBuffer Filled(int w, int h, px::Format f, uint32_t colorref) {
    px::OwnedBuffer b(w, h, f);
    px::Fill(b.view(), 0, 0, w, h, colorref);
    return b;
}

TEST_F(HeadlessTest, InstallIsTheCurrentHost) {
    EXPECT_EQ(host::headless::Current(), hb_);
    EXPECT_EQ(&host::Get(), hb_);
    host::Desktop d = host::Get().GetDesktop();
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);
    EXPECT_EQ(d.bitsPerPixel, 32);
}

TEST_F(HeadlessTest, PresentConvertsEveryFormatToBgrx32) {
    const px::Format formats[] = {px::Format::RGB565, px::Format::BGR24, px::Format::BGRX32};
    for (px::Format f : formats) {
        SCOPED_TRACE(px::BitsPerPixel(f));
        host::WindowId id = NewWindow();
        // Pure primaries survive 5-6-5 exactly.
        px::OwnedBuffer pixels = Filled(640, 480, f, 0x0000FF);
        px::SetColorref(pixels.view(), 639, 479, 0xFF0000);
        // The arguments after the pixels are dirty rectangles with their count, then moves with
        // theirs. A null pointer and 0 for both presents the whole frame.
        host::Get().Present(id, pixels.view(), nullptr, 0, nullptr, 0);
        px::OwnedBuffer frame = hb_->Frame(id);
        ASSERT_EQ(frame.view().width, 640);
        ASSERT_EQ(frame.view().height, 480);
        EXPECT_EQ(frame.view().format, px::Format::BGRX32);
        EXPECT_EQ(px::GetColorref(frame.view(), 0, 0), 0x0000FFu);
        EXPECT_EQ(hb_->FramePixel(id, 639, 479), 0xFF0000u);
        EXPECT_EQ(hb_->FramePixel(id, 640, 0), 0xFFFFFFFFu) << "outside the frame";
    }
}

TEST_F(HeadlessTest, PresentCopiesOnlyTheDirtyRects) {
    host::WindowId id = NewWindow();
    px::OwnedBuffer red = Filled(64, 48, px::Format::BGRX32, 0x0000FF);
    host::Get().Present(id, red.view(), nullptr, 0, nullptr, 0);
    px::OwnedBuffer blue = Filled(64, 48, px::Format::BGRX32, 0xFF0000);
    Rect dirty[] = {{10, 10, 20, 20}, {60, 40, 80, 60}};  // the second runs off the edge: clipped
    host::Get().Present(id, blue.view(), dirty, 2, nullptr, 0);
    // Right and bottom are exclusive: (19, 19) is blue and (20, 19) still red. The second
    // rectangle is cut to 60..64 by 40..48, so (63, 47) is its last pixel.
    struct Probe {
        int x, y;
        uint32_t want;
    } probes[] = {
        {10, 10, 0xFF0000}, {19, 19, 0xFF0000}, {9, 10, 0x0000FF},  {20, 19, 0x0000FF},
        {10, 20, 0x0000FF}, {60, 40, 0xFF0000}, {63, 47, 0xFF0000}, {59, 47, 0x0000FF},
    };
    for (const Probe& p : probes) EXPECT_EQ(hb_->FramePixel(id, p.x, p.y), p.want) << "at " << p.x << "," << p.y;
    EXPECT_EQ(hb_->PresentCount(id), 2u);
}

TEST_F(HeadlessTest, PresentMovesBlocksOnWhatTheWindowShowsBeforeTheDirtyRects) {
    host::WindowId id = NewWindow();
    px::OwnedBuffer first(64, 48, px::Format::BGRX32);
    // Each pixel holds its own number, so a probe tells where its colour came from: 9 * 64 + 61 is
    // column 61 of row 9.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) px::SetColorref(first.view(), x, y, static_cast<uint32_t>(y * 64 + x));
    host::Get().Present(id, first.view(), nullptr, 0, nullptr, 0);
    // The pixels handed over are all black: only the moves and the one dirty rect may show.
    px::OwnedBuffer black = Filled(64, 48, px::Format::BGRX32, 0);
    // Moves work on the frame already shown. The second would land on -4..4 by 40..50; cut to 0..4
    // by 40..48 it takes its pixels from column 4 on, so (0, 45) shows source (4, 25).
    const px::Move moves[] = {
        {{0, 0, 64, 10}, 2, 0},    // overlapping, to the right: the last two columns fall off
        {{0, 20, 8, 30}, -4, 20},  // partly off the left and the bottom
    };
    // Lies within the second move's destination: black there proves that the dirty rectangle is
    // drawn after the moves.
    Rect dirty{0, 40, 1, 41};
    host::Get().Present(id, black.view(), &dirty, 1, moves, 2);
    struct Probe {
        int x, y;
        uint32_t want;
    } probes[] = {
        {2, 0, 0},
        {63, 9, 9 * 64 + 61},
        {1, 5, 5 * 64 + 1},    // moved; columns 0 and 1 stay
        {0, 20, 20 * 64 + 0},  // the second move's source stays as it was
        {0, 45, 25 * 64 + 4},
        {3, 47, 27 * 64 + 7},
        {4, 45, 45 * 64 + 4},
        {0, 40, 0},  // the dirty rect, drawn after the move
    };
    for (const Probe& p : probes) EXPECT_EQ(hb_->FramePixel(id, p.x, p.y), p.want) << "at " << p.x << "," << p.y;
    EXPECT_EQ(hb_->Window(id)->moves, 2u);
    // Only pixels that land in the frame count: 64 - 2 columns by 10 rows and 4 by 8, 652 in all.
    EXPECT_EQ(hb_->Window(id)->movedPixels, 62u * 10 + 4u * 8);
}

TEST_F(HeadlessTest, PresentOfANewSizeTakesEverything) {
    host::WindowId id = NewWindow();
    px::OwnedBuffer small = Filled(10, 10, px::Format::BGRX32, 0x00FF00);
    host::Get().Present(id, small.view(), nullptr, 0, nullptr, 0);
    px::OwnedBuffer big = Filled(20, 20, px::Format::BGRX32, 0x0000FF);
    // One dirty pixel is named, but a frame of another size leaves nothing to keep, so the far
    // corner must be red too.
    Rect dirty{0, 0, 1, 1};
    host::Get().Present(id, big.view(), &dirty, 1, nullptr, 0);
    EXPECT_EQ(hb_->Frame(id).view().width, 20);
    EXPECT_EQ(hb_->FramePixel(id, 19, 19), 0x0000FFu);
}

TEST_F(HeadlessTest, FaultsFailTheChosenCallsAndCountThem) {
    // The number is how many calls pass before the one that fails, counted from now. The two
    // orders stand side by side: calls 1 and 3 of the five fail.
    hb_->FailNext(Fault::CreateSurface, 2);  // the third call from now
    hb_->FailNext(Fault::CreateSurface);     // and the first
    std::vector<bool> got;
    for (int i = 0; i < 5; ++i) got.push_back(host::Get().ShouldFail(Fault::CreateSurface));
    EXPECT_EQ(got, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(hb_->Calls(Fault::CreateSurface), 5);
    EXPECT_EQ(hb_->Failures(Fault::CreateSurface), 2);
    EXPECT_EQ(hb_->Calls(Fault::CreateClipper), 0) << "faults are counted apart";

    hb_->FailAlways(Fault::BusyBlitter, true);
    EXPECT_TRUE(host::Get().ShouldFail(Fault::BusyBlitter));
    EXPECT_TRUE(host::Get().ShouldFail(Fault::BusyBlitter));
    // FailAlways lasts until it is switched off; the call after that is answered but adds no
    // failure, which leaves 2.
    hb_->FailAlways(Fault::BusyBlitter, false);
    EXPECT_FALSE(host::Get().ShouldFail(Fault::BusyBlitter));
    EXPECT_EQ(hb_->Failures(Fault::BusyBlitter), 2);
}

TEST_F(HeadlessTest, DepthsAreAnsweredAndRecorded) {
    hb_->SetAcceptedDepths({16});
    EXPECT_FALSE(host::Get().AcceptsFullscreenDepth(24));
    EXPECT_FALSE(host::Get().AcceptsFullscreenDepth(32));
    EXPECT_TRUE(host::Get().AcceptsFullscreenDepth(16));
    EXPECT_EQ(hb_->DepthQueries(), (std::vector<int>{24, 32, 16}));
}

TEST_F(HeadlessTest, DesktopIsCapturedInItsOwnDepth) {
    const int depths[] = {16, 24, 32};
    for (int bpp : depths) {
        SCOPED_TRACE(bpp);
        host::headless::Config c;
        c.width = 40;
        c.height = 30;
        c.bitsPerPixel = bpp;
        // Left half red, right half green above and blue below, in primaries that a 16-bit desktop
        // holds exactly. The probes sit right at these borders.
        c.desktop = [](int x, int y) { return x < 20 ? 0x0000FFu : (y < 15 ? 0x00FF00u : 0xFF0000u); };
        // Replaces the host from SetUp, so the capture goes through the returned pointer and not
        // through hb_.
        Backend* b = host::headless::Install(c);
        const px::Buffer* shot = b->CaptureDesktop();
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(px::BitsPerPixel(shot->format), bpp);
        EXPECT_EQ(shot->width, 40);
        EXPECT_EQ(px::GetColorref(*shot, 19, 29), 0x0000FFu);
        EXPECT_EQ(px::GetColorref(*shot, 20, 14), 0x00FF00u);
        EXPECT_EQ(px::GetColorref(*shot, 39, 15), 0xFF0000u);
    }
}

TEST_F(HeadlessTest, DefaultDesktopIsAGradient) {
    const px::Buffer* shot = host::Get().CaptureDesktop();
    // The blue is 0x80 at both corners, while red and green go from 0 at this one to 255 at the
    // other.
    EXPECT_EQ(px::GetColorref(*shot, 0, 0), 0x800000u);
    EXPECT_EQ(px::GetColorref(*shot, 1023, 767), 0x80FFFFu);
}

TEST_F(HeadlessTest, DisplayChangeResizesTheDesktopAndTellsEveryone) {
    hb_->InjectDisplayChange({800, 600, 16});
    host::Desktop d = host::Get().GetDesktop();
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(d.bitsPerPixel, 16);
    const px::Buffer* shot = host::Get().CaptureDesktop();
    EXPECT_EQ(shot->width, 800);
    EXPECT_EQ(shot->format, px::Format::RGB565);
    Event e;
    ASSERT_TRUE(host::Get().PollEvent(&e));
    EXPECT_EQ(e.type, Event::Type::DisplayChanged);
    EXPECT_EQ(e.window, 0u);
}

TEST_F(HeadlessTest, EventsComeOutInOrder) {
    host::WindowId id = NewWindow();
    hb_->InjectKeyPress(id, 0x31, host::kShift);
    hb_->InjectClick(id, 5, 6, host::Button::Right);
    hb_->InjectResizeDrag(id, {1, 2, 3, 4}, 8);
    hb_->InjectMoved(id, 100, 200);
    // Four injections make seven events: a key press is down and up, a click is a move, down and
    // up.
    struct Want {
        Event::Type type;
        bool down;
    } want[] = {
        {Event::Type::Key, true},         {Event::Type::Key, false},         {Event::Type::MouseMove, false},
        {Event::Type::MouseButton, true}, {Event::Type::MouseButton, false}, {Event::Type::ResizeDrag, false},
        {Event::Type::Moved, false},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        Event e;
        ASSERT_TRUE(host::Get().PollEvent(&e));
        EXPECT_EQ(e.type, want[i].type);
        EXPECT_EQ(e.window, id);
        if (e.type == Event::Type::Key || e.type == Event::Type::MouseButton) {
            EXPECT_EQ(e.down, want[i].down);
        }
        if (e.type == Event::Type::Key) {
            EXPECT_EQ(e.vk, 0x31u);
            EXPECT_EQ(e.modifiers, host::kShift);
        }
        if (e.type == Event::Type::MouseButton) {
            EXPECT_EQ(e.button, host::Button::Right);
            EXPECT_EQ(e.x, 5);
            EXPECT_EQ(e.y, 6);
        }
        if (e.type == Event::Type::ResizeDrag) {
            EXPECT_EQ(e.rect.right, 3);
            EXPECT_EQ(e.edge, 8);
        }
    }
    Event e;
    EXPECT_FALSE(host::Get().PollEvent(&e));
    // The user's move is where the host now has the client area.
    EXPECT_EQ(hb_->Window(id)->client.left, 100);
    EXPECT_EQ(hb_->Window(id)->client.right, 740);
}

TEST_F(HeadlessTest, TheLayersOwnMinimiseSendsNoEvent) {
    host::WindowId id = NewWindow();
    // Minimize and Restore change the recorded state but queue nothing, so the program does not
    // hear of its own calls as if the user had acted.
    host::Get().Minimize(id);
    EXPECT_TRUE(hb_->Window(id)->minimized);
    Event e;
    EXPECT_FALSE(host::Get().PollEvent(&e));
    host::Get().Restore(id);
    EXPECT_FALSE(hb_->Window(id)->minimized);

    hb_->InjectWindowEvent(id, Event::Type::Minimized);  // the user's
    EXPECT_TRUE(hb_->Window(id)->minimized);
    ASSERT_TRUE(host::Get().PollEvent(&e));
    EXPECT_EQ(e.type, Event::Type::Minimized);
}

TEST_F(HeadlessTest, WindowsReportWhatTheLayerSet) {
    host::WindowId a = NewWindow("Zenthor");
    host::WindowId b = NewWindow("Help");
    host::Get().Show(a, true);
    host::Get().SetDecorated(a, false);
    host::Get().SetFullscreen(a, true, 640, 480);
    host::Get().SetTitle(b, "Nápověda");
    host::Get().Raise(b);
    // The list is in order of creation: b was raised last and still comes second.
    auto all = hb_->Windows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, a);
    EXPECT_TRUE(all[0].visible);
    EXPECT_FALSE(all[0].decorated);
    EXPECT_TRUE(all[0].fullscreen);
    EXPECT_EQ(all[0].fullscreenWidth, 640);
    EXPECT_EQ(all[1].title, "Nápověda");
    EXPECT_EQ(hb_->FindWindow("Zenthor"), a);
    EXPECT_EQ(hb_->FocusedWindow(), b);
    host::Get().DestroyWindow(b);
    EXPECT_FALSE(hb_->Window(b).has_value());
    // Focus falls to 0, not back to a.
    EXPECT_EQ(hb_->FocusedWindow(), 0u);
    host::Get().Present(b, Filled(4, 4, px::Format::BGRX32, 0).view(), nullptr, 0, nullptr, 0);  // gone: ignored
    EXPECT_EQ(hb_->PresentCount(b), 0u);
}

// The program's main thread polls; the test thread waits for work done there.
class HostThread {
public:
    // eachPass runs on the new thread, once per round after the queue is drained, so what it
    // captures must outlive this object. Declaring the captured locals before the HostThread does
    // that, since locals are destroyed in reverse order and the destructor joins.
    explicit HostThread(std::function<void()> eachPass = nullptr) : eachPass_(std::move(eachPass)) {
        thread_ = std::thread([this] {
            host::Event e;
            while (!stop_) {
                while (host::Get().PollEvent(&e)) events_++;
                if (eachPass_) eachPass_();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // The flag goes first, or join would wait for ever; without the join, destroying a std::thread
    // that is still joinable would end the program.
    ~HostThread() {
        stop_ = true;
        thread_.join();
    }
    std::thread::id id() const { return thread_.get_id(); }
    int events() const { return events_; }

private:
    std::function<void()> eachPass_;
    std::atomic<bool> stop_{false};
    std::atomic<int> events_{0};
    std::thread thread_;
};

TEST_F(HeadlessTest, RunAndWaitRunsOnThePollingThread) {
    HostThread t;
    std::thread::id ranOn;
    ASSERT_TRUE(hb_->RunAndWait([&] { ranOn = std::this_thread::get_id(); }, 2000));
    EXPECT_EQ(ranOn, t.id());
    // From the host thread itself it runs at once instead of waiting for itself.
    bool inner = false;
    // The inner call has 10 ms: if it queued its closure and waited, nobody could poll meanwhile,
    // and it would return false.
    ASSERT_TRUE(hb_->RunAndWait([&] { inner = hb_->RunAndWait([] {}, 10); }, 2000));
    EXPECT_TRUE(inner);
}

TEST_F(HeadlessTest, RunAndWaitWithNobodyPollingTimesOutAndNeverRuns) {
    bool ran = false;
    // With no thread polling, the 20 ms run out. The closure holds a reference to a local of this
    // test, so running it after the timeout could touch a variable that is gone.
    EXPECT_FALSE(hb_->RunAndWait([&] { ran = true; }, 20));
    Event e;
    host::Get().PollEvent(&e);  // a late poll must not run the dropped closure
    EXPECT_FALSE(ran);
}

TEST_F(HeadlessTest, RunOnHostThreadRunsBeforeTheNextEvent) {
    host::WindowId id = NewWindow();
    int order = 0, ranAt = -1;
    // No HostThread here: the test thread polls, and that one PollEvent runs the closure before it
    // hands out the key.
    hb_->RunOnHostThread([&] { ranAt = order++; });
    hb_->InjectKey(id, 0x1B, true);
    Event e;
    ASSERT_TRUE(host::Get().PollEvent(&e));
    EXPECT_EQ(ranAt, 0);
}

TEST_F(HeadlessTest, WaitsWakeOnPresentsAndMessageBoxes) {
    host::WindowId id = NewWindow();
    px::OwnedBuffer pixels = Filled(64, 48, px::Format::BGR24, 0x123456);
    int passes = 0;
    HostThread t([&] {
        host::Get().Present(id, pixels.view(), nullptr, 0, nullptr, 0);
        if (++passes == 3) host::Get().NoteMessageBox(id, "Error", "Chyba při vytváření povrchu.");
    });
    EXPECT_TRUE(hb_->WaitForPresents(id, 5, 2000));
    // The box is noted in the third pass, so by the fifth present it is already there:
    // WaitForMessageBox must also hand out a box that came before the call.
    auto box = hb_->WaitForMessageBox(2000);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->window, id);
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->text, "Chyba při vytváření povrchu.");
    EXPECT_FALSE(hb_->WaitForMessageBox(10).has_value()) << "each box is handed out once";
    EXPECT_EQ(hb_->MessageBoxes().size(), 1u);
    EXPECT_EQ(hb_->FramePixel(id, 63, 47), 0x123456u);
    EXPECT_FALSE(hb_->WaitForPresents(999, 1, 10)) << "no such window";
}

// Test thread and host thread hammer the backend together (meant for TSan).
TEST_F(HeadlessTest, ConcurrentUseIsSafe) {
    host::WindowId id = NewWindow();
    px::OwnedBuffer pixels = Filled(320, 240, px::Format::RGB565, 0x00FF00);
    std::atomic<int> shouldFails{0};
    HostThread t([&] {
        Rect dirty{0, 0, 160, 120};
        host::Get().Present(id, pixels.view(), &dirty, 1, nullptr, 0);
        if (host::Get().ShouldFail(Fault::BusyBlitter)) shouldFails++;
        host::Get().CaptureDesktop();
        host::Get().NowMs();
    });
    // 200 moves go in, with ten faults and four desktop images among them; t.events() must reach
    // exactly 200, so moves are not merged.
    for (int i = 0; i < 200; ++i) {
        hb_->InjectMove(id, i, i);
        if (i % 20 == 0) hb_->FailNext(Fault::BusyBlitter);
        hb_->Frame(id);
        hb_->Windows();
        if (i % 50 == 0) hb_->SetDesktopImage([i](int, int) { return static_cast<uint32_t>(i); });
    }
    EXPECT_TRUE(hb_->WaitForPresents(id, 3, 2000));
    int counter = 0;
    ASSERT_TRUE(hb_->RunAndWait([&] { counter = 1; }, 2000));
    EXPECT_EQ(counter, 1);
    // Waits at most 200 x 5 ms. An empty queue does not yet mean that the last event was counted,
    // as events_ goes up after PollEvent returns. The closure on the next line runs in a later
    // poll, when that has been done.
    for (int i = 0; i < 200 && hb_->PendingEvents() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(hb_->RunAndWait([] {}, 2000));  // runs after the poll that took the last move
    EXPECT_EQ(t.events(), 200);
    EXPECT_EQ(hb_->FramePixel(id, 0, 0), 0x00FF00u);
}

}  // namespace
