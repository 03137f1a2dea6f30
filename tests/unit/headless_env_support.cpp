// Every unit test runs with a host: a 1024 x 768 x 32 headless desktop
// showing a gradient. A test that needs another one installs its own.
#include <gtest/gtest.h>

#include "platform/host/headless/headless.h"

namespace {

class HeadlessEnvironment : public testing::Environment {
public:
    void SetUp() override { host::headless::Install(); }
};

const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

}  // namespace
