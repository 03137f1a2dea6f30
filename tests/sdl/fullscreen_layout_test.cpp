// Native full-screen's buffer, its shown size and the image's place in it,
// for outputs of several sizes and scales.
#include <gtest/gtest.h>

#include "platform/host/sdl/wayland_presenter.h"

namespace host::sdl {
namespace {

// Tables the layout expected of a 640 x 480 image on outputs of several sizes and scales, and
// compares each with what LayOutFullscreen returns. The surface and the shown size are in the
// compositor's units, while the buffer, the image's scale and its offsets count buffer pixels. The
// scale inside the buffer is therefore not always the enlargement seen on the output.
struct Row {
    const char* what;
    int surfaceW, surfaceH, outputW, outputH, logicalW;
    bool scales;
    FullscreenLayout want;
};

TEST(FullscreenLayout, ByOutput) {
    // On 2560 x 1440 the image fits three times, as 1440 / 480 = 3, leaving (2560 - 1920) / 2 =
    // 320 at each side. With 1023 rows and scale 2, (1023 - 960) / 2 is rounded down to 31. An
    // image larger than the buffer gets negative offsets: (600 - 640) / 2 = -20.
    const Row rows[] = {
        {"scale 1: the compositor enlarges a 640 x 512 buffer twice",
         1280,
         1024,
         1280,
         1024,
         1280,
         true,
         {640, 512, 1280, 1024, {1, 0, 16}}},
        {"no viewporter: the surface's own pixels",
         1280,
         1024,
         1280,
         1024,
         1280,
         false,
         {1280, 1024, 1280, 1024, {2, 0, 32}}},
        {"scale 2: three physical pixels a pixel, bars of 320 not a multiple of 3",
         1280,
         720,
         2560,
         1440,
         1280,
         true,
         {2560, 1440, 1280, 720, {3, 320, 0}}},
        {"scale 1.5 with whole sizes: twice, the compositor enlarging by 2",
         1280,
         720,
         1920,
         1080,
         1280,
         true,
         {960, 540, 1280, 720, {1, 160, 30}}},
        {"scale 1.5 on 1280 x 1024: 683 rows would be 1024.5, 682 are 1023",
         853,
         683,
         1280,
         1024,
         853,
         true,
         {1280, 1023, 853, 682, {2, 0, 31}}},
        {"a size SDL does not know: the surface's", 1280, 1024, 0, 0, 0, true, {640, 512, 1280, 1024, {1, 0, 16}}},
        {"smaller than the image: once, cut", 600, 400, 600, 400, 600, true, {600, 400, 600, 400, {1, -20, -40}}},
    };
    for (const Row& row : rows) {
        const FullscreenLayout got = LayOutFullscreen(row.surfaceW, row.surfaceH, row.outputW, row.outputH,
                                                      row.logicalW, 640, 480, row.scales);
        EXPECT_TRUE(got.bufferWidth == row.want.bufferWidth && got.bufferHeight == row.want.bufferHeight &&
                    got.viewWidth == row.want.viewWidth && got.viewHeight == row.want.viewHeight &&
                    got.at.scale == row.want.at.scale && got.at.offsetX == row.want.at.offsetX &&
                    got.at.offsetY == row.want.at.offsetY)
            << row.what << ": buffer " << got.bufferWidth << "x" << got.bufferHeight << " shown at " << got.viewWidth
            << "x" << got.viewHeight << ", scale " << got.at.scale << " at (" << got.at.offsetX << ", "
            << got.at.offsetY << ")";
    }
}

}  // namespace
}  // namespace host::sdl
