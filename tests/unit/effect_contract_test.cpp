// What every effect promises the manager: its usesDC flag, inactive after
// construction, and no harm when there is no picture to work on.
#include <memory>

#include "effect_support.h"
#include "effects/bluedeath.h"
#include "effects/blur.h"
#include "effects/split.h"
#include "effects/stress.h"
#include "effects/water.h"
#include "effects/worm.h"

namespace {

using efftest::EffectTest;

class EffectContractTest : public EffectTest {};

std::unique_ptr<Effect> MakeEffect(int index) {
    switch (index) {
    case 0: return std::make_unique<StressEffect>();
    case 1: return std::make_unique<BlurEffect>();
    case 2: return std::make_unique<WaterEffect>();
    case 3: return std::make_unique<WormEffect>();
    case 4: return std::make_unique<SplitEffect>();
    default: return std::make_unique<BlueDeathEffect>();
    }
}

TEST_F(EffectContractTest, FlagsAndNoPicture) {
    ASSERT_EQ(app_->workSurface, nullptr);
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        SCOPED_TRACE(testing::Message() << "effect " << i);
        std::unique_ptr<Effect> effect = MakeEffect(i);
        EXPECT_FALSE(effect->IsActive());
        EXPECT_EQ(effect->usesDC, i == 3) << "only Worm draws through a DC";
        effect->Start();
        EXPECT_TRUE(effect->IsActive());
        for (int t = 0; t < 50; ++t) effect->Tick();
        effect->Draw(nullptr);
        effect->Stop();
        EXPECT_FALSE(effect->IsActive());
        effect->Stop();  // harmless when already stopped
    }
}

}  // namespace
