/*
 * Turns PNG data into BGRX32 pixels and pixels into PNG files, and draws or resizes a desktop
 * picture. Both readers begin a read with libpng's simplified interface and leave the rest to
 * FinishPng, which checks the size before it allocates. Writing uses the row interface, whose
 * errors arrive as long jumps: WritePng owns the file, the libpng structures and the row buffer,
 * and WriteRows, where the jump lands, owns nothing. BuiltinDesktop paints a fixed design and
 * passes it through Stretch, which also serves desktops read from a file.
 */
#include "picture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "failure.h"
#include "input_file.h"

namespace record {

namespace {

// The rest of a read that png_image_begin_read_* began: the size checked,
// the pixels as BGRX32 with transparency laid on black.
px::OwnedBuffer FinishPng(png_image& image, bool begun, const std::string& what) {
    // After a failed begin libpng has released its own state and left the reason in image.message,
    // so there is nothing to free here.
    if (!begun) throw BadInput(what + "not a readable PNG (" + image.message + ")");
    // The header's size is checked before the buffer is made, so a small file cannot ask for a
    // huge one: 8192 x 8192 at four bytes a pixel is 256 MiB. This path skips
    // png_image_finish_read, which would have released libpng's state, hence the explicit free.
    if (image.width == 0 || image.height == 0 || image.width > kMaxDesktopSide || image.height > kMaxDesktopSide) {
        png_image_free(&image);
        throw BadInput(what + "it is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                       "; at most " + std::to_string(kMaxDesktopSide) + " on a side");
    }
    // With this format libpng converts palette, grey and 16-bit pictures to four 8-bit channels in
    // the byte order of BGRX32, so the pixels can be read straight into the buffer.
    image.format = PNG_FORMAT_BGRA;
    px::OwnedBuffer out(static_cast<int>(image.width), static_cast<int>(image.height), px::Format::BGRX32);
    const px::Buffer& b = out.view();
    // No background colour is given because the alpha channel is kept for the loop below. The
    // stride counts components, which are one byte each here, so the pitch in bytes fits.
    if (!png_image_finish_read(&image, nullptr, b.bits, b.pitch, nullptr))
        throw BadInput(what + "not a readable PNG (" + image.message + ")");
    for (int y = 0; y < b.height; ++y) {
        uint8_t* p = b.Row(y);
        for (int x = 0; x < b.width; ++x, p += 4) {
            const unsigned a = p[3];
            // Blending with black is a plain scaling by alpha; adding 127 rounds to the nearest
            // value. A channel of 200 at alpha 127 is 99.6 and becomes 100. Opaque pixels would
            // come out unchanged and are skipped.
            if (a != 255)
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
            // Cleared only after the alpha has been used: the fourth byte carries no meaning in
            // BGRX32.
            p[3] = 0;
        }
    }
    return out;
}

}  // namespace

px::OwnedBuffer ReadPng(const std::string& path) {
    // Closes the file on a throw as well. It must stay open until FinishPng returns, since the
    // pixels are read there and not by the begin call.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenInputFile("desktop picture", path), std::fclose);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const bool begun = png_image_begin_read_from_stdio(&image, file.get());
    return FinishPng(image, begun, "desktop picture " + path + ": ");
}

px::OwnedBuffer ReadPngBytes(const void* data, size_t size, const std::string& what) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const bool begun = png_image_begin_read_from_memory(&image, data, size);
    return FinishPng(image, begun, what + ": ");
}

namespace {
// libpng's errors and warnings are ours to word: it would print them itself.
struct PngWriter {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string why;
    // Copes with a writer that was only half set up, as libpng accepts null structures here. The
    // file is not closed, because WritePng needs the result of fclose.
    ~PngWriter() { png_destroy_write_struct(&png, &info); }

    static PngWriter& Of(png_structp png) { return *static_cast<PngWriter*>(png_get_error_ptr(png)); }
    static void OnError(png_structp png, png_const_charp message) {
        PngWriter& w = Of(png);
        // The first reason wins: OnWrite stores the errno text and then calls png_error, which
        // comes here with the vaguer "write error".
        if (w.why.empty()) w.why = message;
        // libpng requires that an error handler does not return, so control goes to the setjmp in
        // WriteRows.
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {}
    // A file that takes no more says why in errno.
    static void OnWrite(png_structp png, png_bytep data, size_t size) {
        PngWriter& w = Of(png);
        if (std::fwrite(data, 1, size, w.file) != size) {
            w.why = std::strerror(errno);
            png_error(png, "write error");
        }
    }
    static void OnFlush(png_structp) {}
};

// libpng reports errors by a long jump back here.
bool WriteRows(png_structp png, png_infop info, const px::Buffer& pixels, uint8_t* row) {
    // A long jump must not skip destructors, so this function holds plain values only; that is why
    // the row buffer is the caller's.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, png_get_error_ptr(png), PngWriter::OnWrite, PngWriter::OnFlush);
    png_set_compression_level(png, 1);  // frames are many: speed over a few bytes
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const uint32_t c = px::GetColorref(pixels, x, y);
            // A COLORREF has red in its lowest byte and PNG wants red first: 0xC08040 is written
            // as the bytes 40, 80, C0.
            row[x * 3] = c & 0xFF;
            row[x * 3 + 1] = (c >> 8) & 0xFF;
            row[x * 3 + 2] = (c >> 16) & 0xFF;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}
}  // namespace

bool WritePng(const std::string& path, const px::Buffer& pixels, std::string* why) {
    PngWriter w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(pixels.width) * 3);
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, PngWriter::OnError, PngWriter::OnWarning);
    if (w.png) w.info = png_create_info_struct(w.png);
    bool ok = w.png && w.info && WriteRows(w.png, w.info, pixels, row.data());
    if (!w.png || !w.info) w.why = "out of memory";
    // The file is closed whether or not the writing worked. Buffered bytes may reach the disk only
    // now, so a full disk can first show here; an earlier reason is not overwritten.
    if (std::fclose(w.file) != 0 && ok) {
        ok = false;
        w.why = std::strerror(errno);
    }
    if (!ok && why) *why = w.why.empty() ? "the PNG could not be written" : w.why;
    return ok;
}

px::OwnedBuffer Stretch(const px::Buffer& picture, int width, int height) {
    px::OwnedBuffer out(width, height, px::Format::BGRX32);
    const px::Buffer& b = out.view();
    for (int y = 0; y < height; ++y) {
        // Rounds down, and since y is below height the result stays below picture.height: row 599
        // of 600 from a picture 768 high is 766.72, so row 766.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * picture.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * picture.width / width);
            px::SetColorref(b, x, y, px::GetColorref(picture, sx, sy));
        }
    }
    return out;
}

px::OwnedBuffer BuiltinDesktop(int width, int height) {
    constexpr int kW = 1024, kH = 768;
    px::OwnedBuffer design(kW, kH, px::Format::BGRX32);
    const px::Buffer& d = design.view();
    // Colours below are written 0xRRGGBB; Fill takes a COLORREF.
    auto box = [&](int x, int y, int w, int h, uint32_t rgb) {
        // Swaps red and blue: 0xF0C040 becomes the COLORREF 0x40C0F0.
        px::Fill(d, x, y, w, h, ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    };
    // Wallpaper: bands of teal, darker towards the bottom, and a pale sun.
    for (int band = 0; band < 12; ++band) {
        // Bands are 64 high but 62 apart, so each next one covers the last two rows of the one
        // before. The last ends at 746, and the taskbar, which starts at 728, hides the rows
        // below.
        const int top = band * 62;
        const uint32_t g = 150 - band * 6, b = 160 - band * 4;
        px::Fill(d, 0, top, kW, 64, (40u) | (g << 8) | (b << 16));
    }
    for (int dy = -40; dy < 40; ++dy) {  // the sun, a row at a time
        // Grows to the widest half-row inside a circle of radius 40: dy = -24 gives 32, a row 64
        // pixels wide.
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= 40 * 40) ++half;
        box(880 - half, 100 + dy, 2 * half, 1, 0xF0E0A0);
    }
    // Icons down the left edge, each with its label.
    const uint32_t icons[] = {0xF0C040, 0x4080E0, 0xE05050, 0x60C060};
    for (int i = 0; i < 4; ++i) {
        box(28, 30 + i * 96, 48, 40, icons[i]);
        box(34, 36 + i * 96, 36, 6, 0xFFFFFF);
        box(20, 78 + i * 96, 64, 10, 0xFFFFFF);
    }
    // A window of text, and a smaller one above it with a picture.
    auto window = [&](int x, int y, int w, int h, uint32_t title) {
        // Painted back to front: the shadow, the frame over it, then the title bar, its text and
        // button, and the white inside.
        box(x + 6, y + 6, w, h, 0x204848);  // shadow
        box(x, y, w, h, 0xC8C8C8);
        box(x + 3, y + 3, w - 6, 24, title);
        box(x + 8, y + 9, w / 3, 12, 0xFFFFFF);
        box(x + w - 27, y + 6, 18, 18, 0xC8C8C8);
        box(x + 3, y + 30, w - 6, h - 33, 0xFFFFFF);
    };
    window(170, 120, 560, 430, 0x1040A0);
    for (int line = 0; line < 16; ++line) {
        // Uneven but repeatable lengths from 180 to 509, so a line ends at 699 at the latest,
        // inside the window's white area.
        const int len = 180 + (line * 97) % 330;
        box(190, 170 + line * 22, len, 9, line % 5 == 0 ? 0x203080 : 0x404040);
    }
    window(470, 300, 400, 300, 0x808080);
    box(490, 345, 360, 235, 0x3070C0);                                                       // sky
    box(490, 470, 360, 110, 0x40A040);                                                       // field
    // Each step is 20 wider and starts 10 further left, which keeps the shape centred on x = 580.
    for (int r = 0; r < 5; ++r) box(560 - r * 10, 380 + r * 14, 40 + r * 20, 14, 0xF0F0F0);  // cloud
    box(700, 420, 40, 60, 0x805020);
    box(680, 380, 80, 50, 0x206020);
    // Taskbar with a button on the left and a clock on the right.
    box(0, kH - 40, kW, 40, 0xC8C8C8);
    box(0, kH - 40, kW, 2, 0xFFFFFF);
    box(6, kH - 34, 90, 28, 0xA8A8A8);
    box(14, kH - 28, 16, 16, 0xD04030);
    box(36, kH - 24, 50, 8, 0x202020);
    box(110, kH - 34, 200, 28, 0xE0E0E0);
    box(kW - 96, kH - 34, 90, 28, 0xB0B0B0);
    box(kW - 82, kH - 24, 60, 8, 0x202020);
    return Stretch(d, width, height);
}

}  // namespace record
