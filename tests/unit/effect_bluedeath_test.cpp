// BlueDeath: the blue field, the three lines in their 8 x 10 cells and the
// grey title box with its leading blank, at every depth (colours as the
// surface stores them); a failed DC draws nothing; Draw and Stop change nothing.
#include "effects/bluedeath.h"

#include <string>

#include "effect_support.h"

namespace {

using efftest::EffectTest;
using efftest::Pixels;

constexpr int CELL_W = 8, CELL_H = 10;

struct Text {
    int x, y, length;
    COLORREF ink, paper;
};

// Lengths of the string table's texts: 101, 102, 103, then the title (100).
const Text kTexts[] = {
    {20, 216, 23, BlueDeathEffect::BSOD_WHITE, BlueDeathEffect::BSOD_BLUE},
    {20, 236, 40, BlueDeathEffect::BSOD_WHITE, BlueDeathEffect::BSOD_BLUE},
    {80, 276, 39, BlueDeathEffect::BSOD_WHITE, BlueDeathEffect::BSOD_BLUE},
    {130, 166, 31, BlueDeathEffect::BSOD_BLUE, BlueDeathEffect::BSOD_GREY},
};

bool InCells(const Text& t, int x, int y) {
    return x >= t.x && x < t.x + t.length * CELL_W && y >= t.y && y < t.y + CELL_H;
}

class BlueDeathTest : public EffectTest {};

TEST_F(BlueDeathTest, BlueScreenLayout) {
    for (int bpp : {32, 24, 16}) {
        SCOPED_TRACE(efftest::DepthName(bpp));
        MakeWork(bpp);
        FillPattern(work_);
        const px::Format format = ddtest::FormatOf(bpp);
        auto stored = [&](COLORREF c) { return px::ToNative(format, c) & (bpp == 16 ? 0xFFFF : 0xFFFFFF); };
        const uint32_t blue = stored(BlueDeathEffect::BSOD_BLUE);

        BlueDeathEffect bsod;
        bsod.Start();
        EXPECT_TRUE(bsod.IsActive());
        const Pixels p = Read(work_);

        // Outside every text cell: the field's blue.
        int outside = 0;
        for (int y = 0; y < PICTURE_HEIGHT; ++y)
            for (int x = 0; x < PICTURE_WIDTH; ++x) {
                bool inText = false;
                for (const Text& t : kTexts) inText |= InCells(t, x, y);
                if (!inText) {
                    ASSERT_EQ(PixelAt(p, x, y), blue) << "field at (" << x << ", " << y << ")";
                    ++outside;
                }
            }
        EXPECT_GT(outside, 0);

        // Inside: only ink and paper, with ink in every text (the title's ink is
        // blue on grey, the lines' white on blue).
        for (const Text& t : kTexts) {
            SCOPED_TRACE(testing::Message() << "text at (" << t.x << ", " << t.y << ")");
            int ink = 0;
            for (int y = t.y; y < t.y + CELL_H; ++y)
                for (int x = t.x; x < t.x + t.length * CELL_W; ++x) {
                    uint32_t v = PixelAt(p, x, y);
                    ASSERT_TRUE(v == stored(t.ink) || v == stored(t.paper)) << "(" << x << ", " << y << ") " << v;
                    ink += v == stored(t.ink);
                }
            EXPECT_GT(ink, 0);
            // Crisp 8-pixel cells: ink in the first cell that holds a letter and
            // in the last cell.
            int first = t.paper == BlueDeathEffect::BSOD_GREY ? 1 : 0;  // the title opens with a blank
            for (int cell : {first, t.length - 1}) {
                int cellInk = 0;
                for (int y = t.y; y < t.y + CELL_H; ++y)
                    for (int x = t.x + cell * CELL_W; x < t.x + (cell + 1) * CELL_W; ++x)
                        cellInk += PixelAt(p, x, y) == stored(t.ink);
                EXPECT_GT(cellInk, 0) << "cell " << cell;
            }
        }

        // The title box: grey around the blue text, 31 x 8 wide and 10 high,
        // with a grey margin where the leading blank stands.
        const uint32_t grey = stored(BlueDeathEffect::BSOD_GREY);
        for (int y = 166; y < 176; ++y)
            for (int x = 130; x < 138; ++x) ASSERT_EQ(PixelAt(p, x, y), grey) << "blank at (" << x << ", " << y << ")";
        for (int y = 166; y < 176; ++y) {
            EXPECT_EQ(PixelAt(p, 129, y), blue) << "left of the box, row " << y;
            EXPECT_EQ(PixelAt(p, 378, y), blue) << "right of the box, row " << y;
        }
        for (int x = 130; x < 378; ++x) {
            EXPECT_EQ(PixelAt(p, x, 165), blue) << "above the box, column " << x;
            EXPECT_EQ(PixelAt(p, x, 176), blue) << "below the box, column " << x;
        }

        // Later frames and Stop leave the screen as it is.
        bsod.Draw(nullptr);
        bsod.Stop();
        EXPECT_EQ(Read(work_), p);
    }
}

TEST_F(BlueDeathTest, StringsComeFromTheTable) {
    const struct {
        UINT id;
        const char* text;
    } rows[] = {
        {100, " Error Reading Disk in Drive C:"},
        {101, "Please Insert Disk DATA"},
        {102, "With Serial Number 0000-0000 in Drive C:"},
        {103, "Press ENTER for OK or ESC to Cancel: OK"},
    };
    for (const auto& row : rows) {
        char buffer[100];
        int length = LoadStringA(app_->instance, row.id, buffer, 99);
        EXPECT_EQ(std::string(buffer, length), row.text) << "id " << row.id;
    }
}

TEST_F(BlueDeathTest, NoDeviceContextDrawsNothing) {
    MakeWork(32);
    FillPattern(work_);
    const Pixels before = Read(work_);
    host::headless::Current()->FailNext(host::Fault::GetSurfaceDC);
    BlueDeathEffect bsod;
    bsod.Start();
    EXPECT_TRUE(bsod.IsActive());
    EXPECT_EQ(Read(work_), before);
}

}  // namespace
