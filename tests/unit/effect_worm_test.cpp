// Worm: the worms of the first Start and of the first birth by a tick (each
// thread's generator starts afresh), the worked step with its scores and tie,
// the heading bonus, the torus wrap, own-colour shunning on exact and 16-bit
// surfaces, the marking by ticks and the limit of 40 under a racing tick.
#include "effects/worm.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "effect_support.h"

namespace {

using efftest::EffectTest;

constexpr COLORREF Rgb(int r, int g, int b) { return r | g << 8 | b << 16; }

struct Born {
    int x, y, direction;
    COLORREF colour;
};

void ExpectWorm(const WormRecord& w, const Born& b) {
    EXPECT_EQ(w.x, b.x);
    EXPECT_EQ(w.y, b.y);
    EXPECT_EQ(w.direction, b.direction);
    EXPECT_EQ(w.colour, b.colour);
    EXPECT_FALSE(w.pending.load()) << "a newborn waits for a tick";
}

class WormTest : public EffectTest {
protected:
    // A DC of workSurface for the length of one test.
    HDC Dc() {
        if (!dc_) {
            EXPECT_EQ(work_->GetDC(&dc_), DD_OK);
        }
        return dc_;
    }
    void TearDown() override {
        if (dc_) work_->ReleaseDC(dc_);
        EffectTest::TearDown();
    }
    // A worm of its own, outside any effect's list.
    static void Place(WormRecord& w, int x, int y, int direction, COLORREF colour) {
        w.x = static_cast<int16_t>(x);
        w.y = static_cast<int16_t>(y);
        w.direction = direction;
        w.colour = colour;
        w.pending = true;
    }

    HDC dc_ = nullptr;
};

TEST_F(WormTest, FirstStartAndFirstBirthOfANewProcess) {
    const Born first[5] = {
        {41, 295, 6, Rgb(132, 225, 108)}, {258, 35, 2, Rgb(144, 73, 241)}, {331, 307, 1, Rgb(235, 179, 166)},
        {237, 67, 7, Rgb(12, 62, 153)},   {292, 405, 5, Rgb(28, 6, 183)},
    };
    WormEffect worm;
    efftest::OnFreshThread([&] { worm.Start(); });  // the main thread's sequence
    EXPECT_TRUE(worm.IsActive());
    ASSERT_EQ(worm.wormCount.load(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "worm " << i);
        ExpectWorm(worm.worms[i], first[i]);
    }

    // The tick thread's sequence serves only births, so its first worm is the
    // same as the first worm of a Start.
    efftest::OnFreshThread([&] {
        for (int i = 0; i < WormEffect::TICKS_PER_BIRTH - 1; ++i) worm.Tick();
        EXPECT_EQ(worm.wormCount.load(), 5);
        worm.Tick();
    });
    ASSERT_EQ(worm.wormCount.load(), 6);
    EXPECT_EQ(worm.tickCount, 0);
    {
        SCOPED_TRACE("first worm born by a tick");
        ExpectWorm(worm.worms[5], first[0]);  // not marked by the tick that bore it
    }
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(worm.worms[i].pending.load()) << "worm " << i;
    worm.Tick();
    EXPECT_TRUE(worm.worms[5].pending.load()) << "the next tick marks the newborn";
}

TEST_F(WormTest, HeadingBonusTable) {
    const int candidates[7] = {3, 6, 7, 8, 5, 2, 1};
    const int table[9][7] = {
        {140, -10, -50, -200, -50, -10, 140},  // 0 up-left
        {100, -50, -10, -50, 100, 140, 180},   // 1 left
        {-50, -200, -50, -10, 140, 180, 140},  // 2 down-left
        {180, 140, 100, -50, -10, -50, 100},   // 3 up
        {140, 100, 140, 100, 140, 100, 140},   // 4 none
        {-10, -50, 100, 140, 180, 140, 100},   // 5 down
        {140, 180, 140, -10, -50, -200, -50},  // 6 up-right
        {100, 140, 180, 140, 100, -50, -10},   // 7 right
        {-50, -10, 140, 180, 140, -10, -50},   // 8 down-right
    };
    for (int current = 0; current < 9; ++current)
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(WormEffect::HeadingBonus(current, candidates[i]), table[current][i])
                << "current " << current << ", candidate " << candidates[i];
}

TEST_F(WormTest, StepFromWrapsEachCoordinate) {
    struct Row {
        int x, y, d, nx, ny;
        const char* what;
    };
    const Row rows[] = {
        {509, 250, 7, 0, 250, "right off the right edge"}, {300, 0, 3, 300, 412, "up off the top"},
        {509, 0, 6, 0, 412, "up-right off the corner"},    {0, 412, 2, 509, 0, "down-left off the corner"},
        {0, 100, 1, 509, 100, "left off the left edge"},   {100, 412, 5, 100, 0, "down off the bottom"},
        {200, 100, 8, 201, 101, "inside: no wrap"},        {200, 100, 0, 199, 99, "inside, up-left"},
    };
    for (const Row& r : rows) {
        POINT p = WormEffect::StepFrom(r.x, r.y, r.d);
        EXPECT_EQ(p.x, r.nx) << r.what;
        EXPECT_EQ(p.y, r.ny) << r.what;
    }
}

TEST_F(WormTest, WorkedStepScoresAndTie) {
    struct Candidate {
        int d, x, y;
        COLORREF pixel;
        int score;
    };
    const COLORREF colour = Rgb(128, 64, 32);
    const Candidate candidates[7] = {
        {3, 200, 99, colour, 0},                 // its own colour
        {6, 201, 99, Rgb(128, 64, 24), 900},     // first best
        {7, 201, 100, Rgb(0, 0, 0), 724},        //
        {8, 201, 101, Rgb(120, 64, 32), 900},    // only equals the best
        {5, 200, 101, Rgb(130, 70, 30), 858},    //
        {2, 199, 101, Rgb(255, 255, 255), 177},  //
        {1, 199, 100, colour, 0},                // its own colour
    };
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(efftest::DepthName(bpp));
        if (dc_) work_->ReleaseDC(dc_);
        dc_ = nullptr;
        MakeWork(bpp);
        HDC dc = Dc();
        for (const Candidate& c : candidates) SetPixel(dc, c.x, c.y, c.pixel);
        WormRecord w;
        Place(w, 200, 100, 7, colour);

        SetPixel(dc, 200, 100, colour);  // what DrawWorm paints first
        const COLORREF under = GetPixel(dc, 200, 100);
        for (const Candidate& c : candidates)
            EXPECT_EQ(WormEffect::ScoreStep(w, c.d, dc, under), c.score) << "candidate " << c.d;

        SetPixel(dc, 200, 100, Rgb(9, 9, 9));
        WormEffect effect;
        effect.DrawWorm(w, dc);
        EXPECT_EQ(GetPixel(dc, 200, 100), colour) << "paints where it stood";
        EXPECT_EQ(w.x, 201);
        EXPECT_EQ(w.y, 99);
        EXPECT_EQ(w.direction, 6);
        EXPECT_FALSE(w.pending.load());
    }
}

// Surrounded by its own colour every score is 0 and the worm goes up. On 16
// bits that colour does not read back exactly, so the trail is not recognised
// and the heading decides (right, for a worm heading right).
TEST_F(WormTest, OwnColourAllAroundOnExactAnd16BitSurfaces) {
    struct Row {
        int bpp;
        int direction, nx, ny;
    };
    const Row rows[] = {{32, 3, 50, 49}, {24, 3, 50, 49}, {16, 7, 51, 50}};
    const COLORREF colour = Rgb(128, 64, 32);  // 128 and 32 do not survive 5-6-5
    for (const Row& r : rows) {
        SCOPED_TRACE(efftest::DepthName(r.bpp));
        if (dc_) work_->ReleaseDC(dc_);
        dc_ = nullptr;
        MakeWork(r.bpp);
        HDC dc = Dc();
        for (int y = 49; y <= 51; ++y)
            for (int x = 49; x <= 51; ++x) SetPixel(dc, x, y, colour);
        WormRecord w;
        Place(w, 50, 50, 7, colour);
        WormEffect effect;
        effect.DrawWorm(w, dc);
        EXPECT_EQ(w.direction, r.direction);
        EXPECT_EQ(w.x, r.nx);
        EXPECT_EQ(w.y, r.ny);
    }
}

TEST_F(WormTest, TicksMarkFramesMove) {
    MakeWork(32);
    WormEffect worm;
    worm.Start();
    auto positions = [&] {
        std::vector<std::pair<int, int>> p;
        for (int i = 0; i < worm.wormCount.load(); ++i) p.emplace_back(int{worm.worms[i].x}, int{worm.worms[i].y});
        return p;
    };
    const auto born = positions();
    worm.Draw(Dc());
    EXPECT_EQ(positions(), born) << "no tick since Start: nobody moves";

    for (int i = 0; i < 3; ++i) worm.Tick();
    worm.Draw(Dc());
    const auto once = positions();
    for (size_t i = 0; i < born.size(); ++i) {
        int dx = std::abs(once[i].first - born[i].first), dy = std::abs(once[i].second - born[i].second);
        EXPECT_TRUE((dx == 1 || dx == 509 || dx == 0) && (dy == 1 || dy == 412 || dy == 0) && dx + dy > 0)
            << "worm " << i << " made one step";
        EXPECT_EQ(GetPixel(Dc(), born[i].first, born[i].second), worm.worms[i].colour) << "worm " << i;
    }
    worm.Draw(Dc());
    EXPECT_EQ(positions(), once) << "three ticks still make one move";
}

TEST_F(WormTest, FortyWormsAtMost) {
    WormEffect worm;
    worm.Start();
    for (int i = 0; i < 36 * WormEffect::TICKS_PER_BIRTH; ++i) worm.Tick();
    EXPECT_EQ(worm.wormCount.load(), WormEffect::MAX_WORMS);
    for (int i = 0; i < WormEffect::TICKS_PER_BIRTH - 1; ++i) worm.Tick();
    EXPECT_EQ(worm.tickCount, WormEffect::TICKS_PER_BIRTH - 1);
    worm.Tick();
    EXPECT_EQ(worm.tickCount, 0);
    EXPECT_EQ(worm.wormCount.load(), WormEffect::MAX_WORMS);
}

// A tick thread that never stops while the main thread draws, stops and
// starts the effect: the list stays within 40 and every live worm is whole
// (clean under ThreadSanitizer).
TEST_F(WormTest, RacingTicksKeepTheLimit) {
    MakeWork(32);
    WormEffect worm;
    worm.Start();
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done.load()) worm.Tick();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int restarts = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int f = 0; f < 20; ++f) {
            worm.Draw(Dc());
            int count = worm.wormCount.load();
            ASSERT_LE(count, WormEffect::MAX_WORMS);
            for (int i = 0; i < count; ++i) {
                ASSERT_GE(worm.worms[i].x, 0);
                ASSERT_LT(worm.worms[i].x, PICTURE_WIDTH);
                ASSERT_GE(worm.worms[i].y, 0);
                ASSERT_LT(worm.worms[i].y, PICTURE_HEIGHT);
            }
        }
        worm.Stop();
        worm.Start();
        ++restarts;
    }
    done = true;
    ticker.join();
    EXPECT_GT(restarts, 0);
    EXPECT_LE(worm.wormCount.load(), WormEffect::MAX_WORMS);
}

// Start against a tick that gives birth on every call, as a late tick may
// while Start builds the list anew. Whatever the interleaving, Start returns
// with its own five worms in front (from its thread's generator), the list
// stays within 40, and no record is written by both threads at once (which
// ThreadSanitizer would report). A hang ends the process: nothing can join
// threads that wait on each other.
TEST_F(WormTest, StartAgainstBirthingTicksNeitherHangsNorMixesRecords) {
    WormEffect worm;
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done.load()) {
            worm.tickCount = WormEffect::TICKS_PER_BIRTH - 1;
            worm.Tick();
        }
    });
    std::mutex mutex;
    std::condition_variable finished;
    bool mainDone = false;
    int starts = 0;
    std::thread mainThread([&] {
        efftest::Lcg lcg;  // this thread's generator, mirrored
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        bool whole = true;
        while (whole && std::chrono::steady_clock::now() < deadline) {
            worm.Stop();
            worm.Start();
            const int count = worm.wormCount.load();
            whole = count >= WormEffect::START_WORMS && count <= WormEffect::MAX_WORMS;
            for (int i = 0; whole && i < WormEffect::START_WORMS; ++i) {
                const WormRecord& w = worm.worms[i];
                const int x = lcg.Next() % PICTURE_WIDTH, y = lcg.Next() % PICTURE_HEIGHT, d = lcg.Next() % 8;
                const int r = lcg.Next() & 0xFF, g = lcg.Next() & 0xFF, b = lcg.Next() & 0xFF;
                whole = w.x == x && w.y == y && w.direction == d && w.colour == Rgb(r, g, b);
            }
            EXPECT_TRUE(whole) << "after start " << starts << ": " << count << " worms";
            ++starts;
        }
        std::lock_guard<std::mutex> lock(mutex);
        mainDone = true;
        finished.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(20), [&] { return mainDone; })) {
            std::fprintf(stderr, "Start and Tick hung each other after %d starts\n", starts);
            std::_Exit(1);
        }
    }
    done = true;
    mainThread.join();
    ticker.join();
    EXPECT_GT(starts, 0);
}

}  // namespace
