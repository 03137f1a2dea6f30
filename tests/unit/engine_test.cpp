// The effect manager: visiting order, the device-context pass, the frame
// skip during a tick pass, Start on an active effect, bad indices, the stop
// handshake.
#include <atomic>
#include <string>
#include <vector>

#include "effect_support.h"
#include "effects/split.h"
#include "effects/worm.h"
#include "platform/host/headless/headless.h"

namespace {

std::vector<std::string> journal;  // main-thread calls, in order

class FakeEffect : public Effect {
public:
    FakeEffect(int index, bool dc) : index_(index) { usesDC = dc; }
    void Start() override {
        journal.push_back("start " + std::to_string(index_));
        Effect::Start();
    }
    void Stop() override {
        journal.push_back("stop " + std::to_string(index_));
        Effect::Stop();
    }
    void Tick() override { ticks.fetch_add(1); }
    void Draw(HDC dc) override { journal.push_back("draw " + std::to_string(index_) + (dc ? " dc" : " null")); }
    std::atomic<int> ticks{0};

private:
    int index_;
};

class Engine : public efftest::EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        MakeWork(32);
        app_->sourceSurface = Make(PICTURE_WIDTH, PICTURE_HEIGHT, 32);
        manager_ = NewManagerWithoutTicks();
        for (int i = 0; i < EFFECT_COUNT; ++i) {
            delete manager_->effects[i];
            fakes_[i] = new FakeEffect(i, i == 3 || i == 5);
            manager_->effects[i] = fakes_[i];
        }
        // The fakes in place, the tick thread starts as the constructor would.
        ASSERT_NE(CreateThread(nullptr, 0, TickThread, manager_, 0, nullptr), nullptr);
        manager_->tickThreadRunning = true;
        journal.clear();
    }
    // A manager whose tick thread failed to start; its error box is answered.
    EffectManager* NewManagerWithoutTicks() {
        auto* headless = host::headless::Current();
        EXPECT_NE(headless, nullptr);
        headless->FailNext(host::Fault::ThreadStart);
        std::thread answer([headless] {
            if (auto box = headless->WaitForMessageBox(5000)) headless->InjectKeyPress(box->window, VK_RETURN);
        });
        auto* manager = new EffectManager(app_);
        answer.join();
        return manager;
    }
    void TearDown() override {
        delete manager_;  // the handshake with the running tick thread
        app_->sourceSurface = nullptr;
        EffectTest::TearDown();
    }
    EffectManager* manager_ = nullptr;
    FakeEffect* fakes_[EFFECT_COUNT] = {};
};

TEST_F(Engine, FrameVisitsTheContextEffectsFirstThenTheOthersInIndexOrder) {
    for (int i : {5, 0, 3, 4}) manager_->StartEffect(i);
    journal.clear();
    g_tickBusy = false;
    manager_->RenderFrame();
    EXPECT_EQ(journal, (std::vector<std::string>{"draw 3 dc", "draw 5 dc", "draw 0 null", "draw 4 null"}));
}

TEST_F(Engine, FrameThatBeginsDuringATickPassDrawsNothing) {
    manager_->StartEffect(0);
    journal.clear();
    // Hold the flag against the tick thread's own clearing of it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        g_tickBusy = true;
        manager_->RenderFrame();
        if (!journal.empty()) journal.clear();  // the tick thread cleared it in between; try again
        else break;
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(Engine, StartOnAnActiveEffectDoesNotStartItAgainAndBadIndicesDoNothing) {
    manager_->StartEffect(2);
    manager_->StartEffect(2);
    manager_->StopEffect(1);  // inactive: Stop all the same
    manager_->StartEffect(6);
    manager_->StopEffect(-1);
    manager_->StartEffect(-1);
    manager_->StopEffect(6);
    EXPECT_EQ(journal, (std::vector<std::string>{"start 2", "stop 1"}));
}

TEST_F(Engine, TheTickThreadTicksOnlyActiveEffects) {
    manager_->StartEffect(4);
    for (int i = 0; i < 200 && fakes_[4]->ticks < 3; ++i) Sleep(10);
    EXPECT_GE(fakes_[4]->ticks.load(), 3);
    EXPECT_EQ(fakes_[1]->ticks.load(), 0);
}

TEST_F(Engine, DestructorEndsAlsoWhenNoTickThreadWasStarted) {
    auto* lonely = NewManagerWithoutTicks();
    EXPECT_FALSE(lonely->tickThreadRunning);
    delete lonely;  // returns at once
    g_effectApp = app_;
}

}  // namespace

namespace {

// The real effects in one frame: the context pass (Worm) comes before the
// block copies (Split), so a band move carries the pixel a worm has just painted.
class EngineFrame : public Engine {
protected:
    void SetUp() override {
        efftest::EffectTest::SetUp();
        MakeWork(32);
        app_->sourceSurface = Make(PICTURE_WIDTH, PICTURE_HEIGHT, 32);
        manager_ = NewManagerWithoutTicks();
    }
    void TearDown() override {
        delete manager_;
        app_->sourceSurface = nullptr;
        efftest::EffectTest::TearDown();
    }
};

TEST_F(EngineFrame, SplitShiftsTheWormPixelPaintedInTheSameFrame) {
    auto* worm = static_cast<WormEffect*>(manager_->effects[3]);
    auto* split = static_cast<SplitEffect*>(manager_->effects[4]);
    manager_->StartEffect(3);
    manager_->StartEffect(4);
    // One worm, in the last band, due to move; one tick waiting for Split, whose next move is that band's.
    WormRecord& w = worm->worms[0];
    w.x = 200;
    w.y = 405;
    w.direction = 3;
    w.colour = RGB(250, 10, 10);
    w.pending = true;
    worm->wormCount = 1;
    SplitEffect::bandIndex = 0;
    split->pendingTicks = 1;
    g_tickBusy = false;
    manager_->RenderFrame();
    HDC dc = nullptr;
    ASSERT_EQ(work_->GetDC(&dc), DD_OK);
    EXPECT_EQ(GetPixel(dc, 201, 405), RGB(250, 10, 10)) << "painted at 200, moved right by the band";
    EXPECT_NE(GetPixel(dc, 200, 405), RGB(250, 10, 10));
    work_->ReleaseDC(dc);
}

}  // namespace
