/*
 * Decodes a PNG through libpng's simplified API into a buffer the caller owns. The file variant
 * reads the whole file and passes the bytes to the memory variant, so both keep the same limits.
 * The header is read first, and pixels are allocated only once its size is accepted.
 */
#include "portal_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host::sdl {

bool DecodePortalPng(const uint8_t* data, size_t size, int maxWidth, int maxHeight, px::OwnedBuffer* out,
                     std::string* why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        *why = std::string("not a PNG (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // the alpha byte stands in the X byte's place
    // The casts need limits that are not negative: -1 would turn into 4294967295 and admit any
    // size.
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(maxWidth) ||
        image.height > static_cast<png_uint_32>(maxHeight)) {
        *why = "its size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " is beyond what the outputs show (at most " + std::to_string(maxWidth) + "x" +
               std::to_string(maxHeight) + ")";
        png_image_free(&image);
        return false;
    }
    out->Reset(static_cast<int>(image.width), static_cast<int>(image.height), px::Format::BGRX32);
    const px::Buffer& b = out->view();
    if (!png_image_finish_read(&image, nullptr, b.bits, b.pitch, nullptr)) {
        *why = std::string("a damaged PNG (") + image.message + ")";
        png_image_free(&image);
        *out = px::OwnedBuffer();
        return false;
    }
    // The finished read has released libpng's state, so no free is needed here.
    return true;
}

bool ReadPortalPng(const char* path, int maxWidth, int maxHeight, px::OwnedBuffer* out, std::string* why) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        *why = std::string("cannot open it (") + std::strerror(errno) + ")";
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + got);
    std::fclose(f);
    // An empty file arrives here with size 0, which libpng refuses, so it is reported as not a
    // PNG.
    return DecodePortalPng(data.data(), data.size(), maxWidth, maxHeight, out, why);
}

}  // namespace host::sdl
