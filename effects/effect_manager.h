// Owns the six effects, runs the tick thread and renders every frame.
#pragma once

#include <atomic>

#include "effects/effect.h"

class Application;

constexpr int EFFECT_COUNT = 6;

class EffectManager {
public:
    explicit EffectManager(Application* application);
    virtual ~EffectManager();

    void StartEffect(int index);
    void StopEffect(int index);
    void RenderFrame();
    void Present();

    Effect* effects[EFFECT_COUNT] = {};
    Application* app;
    std::atomic<bool> stopRequested{false};
    bool tickThreadRunning = false;
};

DWORD WINAPI TickThread(LPVOID manager);

extern Application* g_effectApp;
extern std::atomic<bool> g_tickBusy;
