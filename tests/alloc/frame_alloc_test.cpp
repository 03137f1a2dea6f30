// A rendered frame allocates nothing, whatever runs: this binary counts the
// global operator new while the main loop's frame work is repeated.
#include <cstdlib>
#include <new>

#include "integration/harness.h"

namespace {
thread_local bool counting = false;
thread_local int allocations = 0;
}  // namespace

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    if (counting) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zt {
namespace {

class FrameAllocations : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(FrameAllocations, AllSixEffectsForFiftyFrames) {
    host::headless::Config config = QuadrantDesktop();
    config.acceptedDepths = {GetParam()};
    StartAndCloseHelp(config);
    Key('1');
    for (int id = IDC_BLUR; id <= IDC_BLUEDEATH; ++id) {
        POINT p = PanelControlCentre(id);
        ClickClient(p.x, p.y, host::Button::Right);
    }
    ASSERT_EQ(RunningEffects(), std::vector<bool>(6, true));
    Frames(5);  // Blur's scratch surface and the first frames' buffers are made by now
    int counted = -1;
    OnMain([&] {
        allocations = 0;
        counting = true;
        for (int i = 0; i < 50; ++i) {
            g_manager->RenderFrame();
            Sleep(2);  // let ticks come, so the worms and the bands move
        }
        counting = false;
        counted = allocations;
    });
    EXPECT_EQ(counted, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, FrameAllocations, ::testing::Values(24, 32, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bpp"; });

}  // namespace
}  // namespace zt
