// Blur: the filter on small surfaces (the 3 x 3 example, unequal bytes at 24
// and 32 bits, what the lower-left term of column 0 reads), the sweep of 14
// bands against a model of the scratch surface, the rows and column it never
// touches, the 16-bit no-op, and the scratch surface made anew for a picture
// of another depth.
#include "effects/blur.h"

#include "effect_support.h"
#include "platform/ddraw/ddraw.h"

namespace {

using efftest::EffectTest;
using efftest::Pixels;

// The bytes of a locked surface, row by row over the whole pitch.
struct Bytes {
    int width = 0, height = 0, pitch = 0, bpp = 0;
    std::vector<uint8_t> data;
    uint8_t* At(int x, int y) { return &data[y * pitch + x * bpp / 8]; }
    const uint8_t* At(int x, int y) const { return &data[y * pitch + x * bpp / 8]; }
};

Bytes Grab(IDirectDrawSurface7* s) {
    Bytes b;
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    b.width = d.dwWidth;
    b.height = d.dwHeight;
    b.pitch = d.lPitch;
    b.bpp = d.ddpfPixelFormat.dwRGBBitCount;
    const uint8_t* p = static_cast<const uint8_t*>(d.lpSurface);
    b.data.assign(p, p + static_cast<size_t>(b.pitch) * b.height);
    s->Unlock(nullptr);
    return b;
}

void Put(IDirectDrawSurface7* s, const Bytes& b) {
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::memcpy(d.lpSurface, b.data.data(), b.data.size());
    s->Unlock(nullptr);
}

// The filter's definition, into a separate buffer: every byte 0-2 of every
// pixel but the last row and column becomes the mean of four bytes of the
// unfiltered surface; at 32 bits byte 3 takes byte 2's new value.
Bytes Filtered(const Bytes& in) {
    Bytes out = in;
    const int B = in.bpp / 8;
    for (int r = 0; r + 1 < in.height; ++r)
        for (int c = 0; c + 1 < in.width; ++c) {
            const int p = r * in.pitch + c * B;
            for (int k = 0; k < 3; ++k) {
                int sum = in.data[p + k] + in.data[p + B + k] + in.data[p + in.pitch + B + k] +
                          in.data[p + in.pitch - B + k];
                out.data[p + k] = static_cast<uint8_t>(sum / 4);
            }
            if (B == 4) out.data[p + 3] = out.data[p + 2];
        }
    return out;
}

class BlurTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        BlurEffect::bandTop = 0;  // as in a new process
    }
};

// The 3 x 3 example, one byte value per pixel. Its lower-left term of column 0
// falls on the last B bytes of the row's pitch span: the row's last pixel when
// the pitch is exactly 3 x B (32 bits), padding at 24 bits (pitch 12, not 9).
TEST_F(BlurTest, ThreeByThreeExample) {
    struct Row {
        int bpp;
        bool padLikeLastPixel;  // 24 bits: the padding holds the row's last pixel
        int after[3][3];
    };
    const Row rows[] = {
        {32, false, {{27, 37, 30}, {57, 67, 60}, {70, 80, 90}}},
        {24, true, {{27, 37, 30}, {57, 67, 60}, {70, 80, 90}}},
        // Zero padding: (10 + 20 + 50 + 0) / 4 and (40 + 50 + 80 + 0) / 4 in column 0.
        {24, false, {{20, 37, 30}, {42, 67, 60}, {70, 80, 90}}},
    };
    const int before[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << efftest::DepthName(row.bpp) << (row.padLikeLastPixel ? ", padded" : ""));
        IDirectDrawSurface7* s = Make(3, 3, row.bpp);
        Bytes b = Grab(s);
        ASSERT_EQ(b.pitch, 12);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) std::memset(b.At(x, y), before[y][x], row.bpp / 8);
            if (row.bpp == 24) std::memset(&b.data[y * 12 + 9], row.padLikeLastPixel ? before[y][2] : 0, 3);
        }
        Put(s, b);
        BlurEffect::BlurSurface(s);
        Bytes a = Grab(s);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < row.bpp / 8; ++k)
                    EXPECT_EQ(a.At(x, y)[k], row.after[y][x]) << "pixel (" << x << ", " << y << ") byte " << k;
    }
}

// One pixel and its three neighbours, whatever colour each byte holds; the
// fourth byte of a 32-bit pixel is never read and takes the third's value.
TEST_F(BlurTest, UnequalBytesAndRounding) {
    struct Row {
        const char* what;
        uint8_t self[3], right[3], lowerRight[3], lowerLeft[3], result[3];
    };
    const Row rows[] = {
        {"worked example", {10, 20, 30}, {50, 60, 70}, {100, 0, 255}, {0, 200, 1}, {40, 70, 89}},
        {"rounds down", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
        {"largest sum", {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
    };
    for (int bpp : {24, 32}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.what << " at " << efftest::DepthName(bpp));
            IDirectDrawSurface7* s = Make(3, 2, bpp);  // the pixel at (1, 0)
            Bytes b = Grab(s);
            std::memcpy(b.At(1, 0), row.self, 3);
            std::memcpy(b.At(2, 0), row.right, 3);
            std::memcpy(b.At(2, 1), row.lowerRight, 3);
            std::memcpy(b.At(0, 1), row.lowerLeft, 3);
            if (bpp == 32)
                for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {2, 1}, {0, 1}}) b.At(x, y)[3] = 0xEE;  // unread
            Put(s, b);
            BlurEffect::BlurSurface(s);
            Bytes a = Grab(s);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(a.At(1, 0)[k], row.result[k]) << "byte " << k;
            if (bpp == 32) {
                EXPECT_EQ(a.At(1, 0)[3], row.result[2]) << "byte 3";
            }
        }
    }
}

// Fourteen frames: each copies rows y to end - 1 out, filters the scratch
// surface, writes n rows back. The model keeps its own copy of the scratch
// surface, so the band at 390 meets what the band at 360 left in scratch row 18.
TEST_F(BlurTest, SweepOfFourteenBands) {
    struct Band {
        int top, out, back;
    };
    std::vector<Band> sweep;
    for (int y = 0; y <= 360; y += 30) sweep.push_back({y, 32, 30});
    sweep.push_back({390, 18, 18});

    for (int bpp : {24, 32}) {
        SCOPED_TRACE(efftest::DepthName(bpp));
        BlurEffect::bandTop = 0;
        MakeWork(bpp);
        FillPattern(work_);
        const Bytes original = Grab(work_);
        BlurEffect blur;
        blur.Start();
        blur.Draw(nullptr);  // makes the scratch surface in the picture's depth; redone below
        ASSERT_NE(blur.scratchSurface, nullptr);
        EXPECT_EQ(Bpp(blur.scratchSurface), bpp) << "scratch made anew in the picture's format";
        Put(work_, original);
        BlurEffect::bandTop = 0;
        Bytes scratch = Grab(blur.scratchSurface);  // the model's scratch surface from here on

        for (int round = 0; round < 2; ++round) {
            for (const Band& band : sweep) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", band at " << band.top);
                ASSERT_EQ(BlurEffect::bandTop, band.top);
                Bytes picture = Grab(work_);
                const int rowBytes = PICTURE_WIDTH * bpp / 8;
                for (int r = 0; r < band.out; ++r)
                    std::memcpy(&scratch.data[r * scratch.pitch], &picture.data[(band.top + r) * picture.pitch],
                                rowBytes);
                scratch = Filtered(scratch);
                for (int r = 0; r < band.back; ++r)
                    std::memcpy(&picture.data[(band.top + r) * picture.pitch], &scratch.data[r * scratch.pitch],
                                rowBytes);

                blur.Draw(nullptr);
                Bytes actual = Grab(work_);
                for (int y = 0; y < PICTURE_HEIGHT; ++y)
                    for (int x = 0; x < PICTURE_WIDTH; ++x)
                        for (int k = 0; k < 3; ++k)
                            ASSERT_EQ(actual.At(x, y)[k], picture.At(x, y)[k]) << "(" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(BlurEffect::bandTop, 0);

        Bytes after = Grab(work_);
        for (int y = 0; y < PICTURE_HEIGHT; ++y)
            for (int x = 0; x < PICTURE_WIDTH; ++x) {
                if (y < 408 && x < 509) continue;
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(after.At(x, y)[k], original.At(x, y)[k]) << "untouched (" << x << ", " << y << ")";
            }
    }
}

// With the pitch exactly 510 x 4, a one-colour picture stays as it is.
TEST_F(BlurTest, OneColourStaysAt32Bits) {
    MakeWork(32);
    WithLock(work_, [](const px::Buffer& b) { px::Fill(b, 0, 0, b.width, b.height, 0x336699); });
    const Pixels before = Read(work_);
    BlurEffect blur;
    for (int i = 0; i < 14; ++i) blur.Draw(nullptr);
    EXPECT_EQ(Read(work_), before);
}

// On 16 bits the filter leaves the band alone and unlocks the scratch surface.
TEST_F(BlurTest, SixteenBitsIsANoOp) {
    MakeWork(16);
    FillPattern(work_);
    const Pixels before = Read(work_);
    BlurEffect blur;
    for (int i = 0; i < 15; ++i) {
        blur.Draw(nullptr);
        ASSERT_NE(blur.scratchSurface, nullptr);
        DDSURFACEDESC2 d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        ASSERT_EQ(blur.scratchSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK) << "frame " << i;
        blur.scratchSurface->Unlock(nullptr);
    }
    EXPECT_EQ(Bpp(blur.scratchSurface), 16);
    EXPECT_EQ(Read(work_), before);
    EXPECT_EQ(BlurEffect::bandTop, 30) << "15 frames: one sweep and one band";
}

// No scratch surface: the constructor reports message 9 and Draw does nothing.
TEST_F(BlurTest, MissingScratchSurface) {
    MakeWork(32);
    FillPattern(work_);
    const Pixels before = Read(work_);
    auto* host = host::headless::Current();
    host->FailNext(host::Fault::CreateSurface);
    // The error box waits for an answer; give it one from outside.
    std::string text;
    std::thread answer([&] {
        if (auto box = host->WaitForMessageBox(5000)) {
            text = box->text;
            host->InjectKeyPress(box->window, VK_RETURN);
        }
    });
    BlurEffect blur;
    answer.join();
    EXPECT_EQ(text, "Chyba při vytváření povrchu.");
    EXPECT_EQ(blur.scratchSurface, nullptr);
    blur.Draw(nullptr);
    EXPECT_EQ(Read(work_), before);
    EXPECT_EQ(BlurEffect::bandTop, 0);
}

// The depth of the display changed: a failed re-creation leaves Draw idle.
TEST_F(BlurTest, FailedRecreationForANewDepth) {
    MakeWork(32);
    BlurEffect blur;
    ASSERT_NE(blur.scratchSurface, nullptr);
    MakeWork(24);
    FillPattern(work_);
    const Pixels before = Read(work_);
    host::headless::Current()->FailNext(host::Fault::CreateSurface);
    blur.Draw(nullptr);
    EXPECT_EQ(blur.scratchSurface, nullptr);
    blur.Draw(nullptr);
    EXPECT_EQ(Read(work_), before);
}

}  // namespace
