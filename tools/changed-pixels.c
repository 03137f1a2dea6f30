/* The pixels that differ between successive frames of a folder of PNG
 * frames (zenthor-record's 00000.png, 00001.png, ...): prints the frames
 * compared and the changed pixels summed over them.
 *
 *   cc -O2 -o changed-pixels tools/changed-pixels.c -lpng && ./changed-pixels FOLDER
 */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int load(const char* path, png_image* image, png_bytep* pixels) {
    memset(image, 0, sizeof *image);
    image->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(image, path)) return 0;
    image->format = PNG_FORMAT_RGB;
    *pixels = realloc(*pixels, PNG_IMAGE_SIZE(*image));
    return *pixels && png_image_finish_read(image, NULL, *pixels, 0, NULL);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: changed-pixels FOLDER\n");
        return 2;
    }
    png_bytep previous = NULL, current = NULL;
    png_image image;
    unsigned long long changed = 0, frames = 0;
    size_t size = 0;
    char path[4096];
    for (int i = 0;; ++i) {
        snprintf(path, sizeof path, "%s/%05d.png", argv[1], i);
        if (!load(path, &image, &current)) break;
        const size_t pixels = (size_t)image.width * image.height;
        if (previous && size == pixels) {
            for (size_t p = 0; p < pixels; ++p) changed += memcmp(current + p * 3, previous + p * 3, 3) != 0;
            ++frames;
        }
        size = pixels;
        png_bytep t = previous;
        previous = current;
        current = t;
    }
    printf("%llu frames %llu changed\n", frames, changed);
    return frames ? 0 : 1;
}
