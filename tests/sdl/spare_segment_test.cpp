// The spare MIT-SHM segment the capture and the presenter hand on: made on a
// thread of its own, marked for removal from the start (nothing is left in
// the system however the process ends), taken once and only for an image it
// holds, and detached with the spare when nobody took it.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/host/sdl/x11_shm.h"

namespace host::sdl {
namespace {

constexpr size_t kBytes = size_t{1} << 20;

bool Gone(int shmid) {
    shmid_ds ds{};
    return shmctl(shmid, IPC_STAT, &ds) != 0;
}

TEST(SpareSegment, MadeAheadItIsZeroedWritableMarkedForRemovalAndTakenOnce) {
    SpareSegment spare;
    spare.Start(kBytes, 512, 512);
    int w = 0, h = 0;
    EXPECT_FALSE(spare.Fits(513, 10, &w, &h));
    ASSERT_TRUE(spare.Fits(512, 500, &w, &h));
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);

    int id = -1;
    char* addr = nullptr;
    EXPECT_FALSE(spare.Take(kBytes + 1, &id, &addr));
    ASSERT_TRUE(spare.Take(kBytes, &id, &addr));
    shmid_ds ds{};
    ASSERT_EQ(shmctl(id, IPC_STAT, &ds), 0);
    EXPECT_TRUE(ds.shm_perm.mode & SHM_DEST);
    EXPECT_EQ(addr[0], 0);
    EXPECT_EQ(addr[kBytes - 1], 0);
    addr[kBytes / 2] = 7;
    int again = -1;
    char* other = nullptr;
    EXPECT_FALSE(spare.Take(1, &again, &other));
    EXPECT_FALSE(spare.Fits(1, 1, &w, &h));
    shmdt(addr);
    EXPECT_TRUE(Gone(id));
}

TEST(SpareSegment, AnAdoptedSegmentNobodyTakesGoesWithTheSpare) {
    const int id = shmget(IPC_PRIVATE, kBytes, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    char* addr = static_cast<char*>(shmat(id, nullptr, 0));
    shmctl(id, IPC_RMID, nullptr);
    ASSERT_NE(addr, reinterpret_cast<char*>(-1));
    int earlier = -1;
    {
        SpareSegment spare;
        spare.Start(kBytes, 64, 64);
        int w = 0, h = 0;
        ASSERT_TRUE(spare.Fits(64, 64, &w, &h));
        char* first = nullptr;
        ASSERT_TRUE(spare.Take(kBytes, &earlier, &first));
        spare.Adopt(earlier, first, kBytes, 64, 64);  // handed back

        spare.Adopt(id, addr, kBytes, 256, 1024);  // the earlier one is detached
        EXPECT_TRUE(Gone(earlier));
        ASSERT_TRUE(spare.Fits(256, 1000, &w, &h));
        EXPECT_EQ(h, 1024);
        EXPECT_FALSE(Gone(id));
    }
    EXPECT_TRUE(Gone(id));
}

}  // namespace
}  // namespace host::sdl
