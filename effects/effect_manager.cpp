// The effect manager: the six effects, the tick thread and frame rendering.
#include "effects/effect_manager.h"

#include "app/application.h"
#include "effects/bluedeath.h"
#include "effects/blur.h"
#include "effects/split.h"
#include "effects/stress.h"
#include "effects/water.h"
#include "effects/worm.h"
#include "res/resource.h"

// Set by the EffectManager constructor before it creates the effects. Their Draw methods reach
// workSurface through it and return at once while it is null.
Application* g_effectApp = nullptr;
// Raised around each pass of Tick calls. RenderFrame tests it once, at its start, so a pass may
// still begin while effects draw: state shared by Tick and Draw must bear that.
std::atomic<bool> g_tickBusy{false};

EffectManager::EffectManager(Application* application) : app(application) {
    g_effectApp = application;
    effects[0] = new StressEffect();
    effects[1] = new BlurEffect();
    effects[2] = new WaterEffect();
    effects[3] = new WormEffect();
    effects[4] = new SplitEffect();
    effects[5] = new BlueDeathEffect();
    app->ResetPicture();
    // Started last: TickThread dereferences all six slots without a null check.
    if (CreateThread(nullptr, 0, TickThread, this, 0, nullptr)) {
        tickThreadRunning = true;
    } else {
        app->ShowError(IDS_ERR_THREAD);
    }
}

EffectManager::~EffectManager() {
    // The stop handshake; with no tick thread there is nobody to answer.
    if (tickThreadRunning) {
        // The effects may be deleted only once the thread has answered, because until then it may
        // be inside a Tick.
        stopRequested.store(true, std::memory_order_release);
        while (stopRequested.load(std::memory_order_acquire)) Sleep(50);
    }
    for (Effect*& effect : effects) {
        delete effect;
        effect = nullptr;
    }
}

DWORD WINAPI TickThread(LPVOID parameter) {
    auto* manager = static_cast<EffectManager*>(parameter);
    while (!manager->stopRequested.load(std::memory_order_acquire)) {
        Sleep(20);
        g_tickBusy.store(true, std::memory_order_seq_cst);
        for (Effect* effect : manager->effects)
            if (effect->IsActive()) effect->Tick();
        g_tickBusy.store(false, std::memory_order_release);
    }
    // The thread's last touch of the manager: once this is false the destructor goes on and the
    // object may vanish.
    manager->stopRequested.store(false, std::memory_order_release);
    return 0;
}

// Starting an active effect does nothing, so a running Worm keeps its worms instead of falling
// back to five.
void EffectManager::StartEffect(int index) {
    if (index < 0 || index >= EFFECT_COUNT) return;
    if (!effects[index]->IsActive()) effects[index]->Start();
}

void EffectManager::StopEffect(int index) {
    if (index < 0 || index >= EFFECT_COUNT) return;
    effects[index]->Stop();
}

void EffectManager::RenderFrame() {
    // The whole frame is dropped, Present included, rather than waiting for the ticks.
    if (g_tickBusy.load(std::memory_order_seq_cst)) return;
    IDirectDrawSurface7* work = app->workSurface;
    if (work) {
        bool needsDC = false;
        for (Effect* effect : effects) needsDC = needsDC || (effect->IsActive() && effect->usesDC);
        if (needsDC) {
            HDC dc = nullptr;
            // A surface that gives no context (lost, say) skips the context pass.
            if (work->GetDC(&dc) == DD_OK && dc) {
                // While the context is out, workSurface counts as busy and refuses BltFast. The
                // context effects therefore share one GetDC, and the copying effects follow after
                // ReleaseDC.
                for (Effect* effect : effects)
                    if (effect->IsActive() && effect->usesDC) effect->Draw(dc);
                work->ReleaseDC(dc);
            }
        }
        for (Effect* effect : effects)
            if (effect->IsActive() && !effect->usesDC) effect->Draw(nullptr);
    }
    Present();
}
