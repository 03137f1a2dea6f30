// What the writers share: the changed rectangle, and that the threads that
// encode the frames change nothing of the file.
#include <gtest/gtest.h>

#include "record/changed_rect.h"
#include "run_support.h"

namespace zt {
namespace {

using record::ChangedRect;

// Checks the changed rectangle on two small pictures held in memory, then runs the whole recorder
// and compares the files it writes. The rectangle test goes through a table, painting the listed
// pixels into one of two equal pictures. The recorder test needs no stored sample: the file
// written with one job is the reference for the runs with more.
TEST(ChangedRect, IsTheSmallestRectangleOfChangedColours) {
    struct Row {
        const char* what;
        std::vector<std::pair<int, int>> changed;  // pixels of 'after' that differ from 'before'
        uint32_t value;                            // what they become
        ChangedRect rect;
    };
    // Right and bottom lie one past the last changed pixel: changes at (3,2), (12,7) and (8,4)
    // give 3, 2, 13, 8.
    const Row rows[] = {
        {"nothing changed: the top left pixel", {}, 0, {0, 0, 1, 1}},
        {"one pixel", {{5, 3}}, 0x123456, {5, 3, 6, 4}},
        {"the last pixel", {{15, 9}}, 0x010000, {15, 9, 16, 10}},
        {"two corners span the frame", {{0, 9}, {15, 0}}, 0x0000FF, {0, 0, 16, 10}},
        {"rows apart, columns apart", {{3, 2}, {12, 7}, {8, 4}}, 0xFFFFFF, {3, 2, 13, 8}},
        {"the unused byte alone is no change", {{4, 4}, {9, 6}}, 0xFF000000u, {0, 0, 1, 1}},
    };
    px::OwnedBuffer before(16, 10, px::Format::BGRX32), after(16, 10, px::Format::BGRX32);
    for (const Row& r : rows) {
        px::Fill(before.view(), 0, 0, 16, 10, 0x405060);
        px::Fill(after.view(), 0, 0, 16, 10, 0x405060);
        for (auto [x, y] : r.changed) {
            // A value with top-byte bits is XORed in, so 0xFF000000 flips that byte and leaves the
            // colour 0x405060 as it was.
            uint32_t* p = reinterpret_cast<uint32_t*>(after.view().At(x, y));
            *p = r.value & 0xFF000000u ? *p ^ r.value : r.value;
        }
        EXPECT_EQ(record::FindChangedRect(after.view(), &before.view()), r.rect) << r.what;
    }
    EXPECT_EQ(record::FindChangedRect(after.view(), nullptr), (ChangedRect{0, 0, 16, 10})) << "no frame before";
}

TEST(RecorderJobs, OneThreadAndManyWriteTheSameFile) {
    const std::string dir = ScratchDir();
    const std::string allSix =
        "0.2 Return; 0.3 key 1; 0.4 rclick 40,101; 0.5 rclick 40,149; 0.6 rclick 40,195; 0.7 rclick 40,242; "
        "0.8 rclick 40,289";
    for (const char* format : {".webp", ".gif"}) {
        for (const char* jobs : {"1", "2", "7"}) {
            const RecorderRun run = RunRecorder(
                {"--jobs", jobs, "--input", allSix, "--seconds", "2.5", dir + "/" + jobs + format});
            ASSERT_EQ(run.exitCode, 0) << jobs << format << ": " << run.err;
        }
        const std::string one = ReadFile(dir + "/1" + format);
        // Equal files would prove little if next to nothing had been drawn, hence the least size.
        EXPECT_GT(one.size(), 100000u) << format;  // the effects ran
        EXPECT_EQ(ReadFile(dir + "/2" + format), one) << format;
        EXPECT_EQ(ReadFile(dir + "/7" + format), one) << format;
    }
}

}  // namespace
}  // namespace zt
