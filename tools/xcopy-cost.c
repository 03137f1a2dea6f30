/* What an X server spends on the copies the presenter sends: a window as big
 * as the screen, filled with noise, then the picture's area (510 x 413 times
 * SCALE, where full-screen puts it) copied onto itself COUNT times for each
 * case, and the server's CPU time over them (its scheduler's account, to the
 * nanosecond) divided by the pixels copied. Cases: Stress's shifts and the
 * other directions whole; the same clipped to a grid of boxes (the shapes a
 * copy clipped to changed blocks has); a copy to the right by way of a pixmap.
 * With cold set, 64 MiB are walked between copies so that the server starts
 * each from memory, as it does beside a running program.
 *
 *   cc -O2 -o xcopy-cost tools/xcopy-cost.c -lX11
 *   DISPLAY=:N ./xcopy-cost SERVER_PID [SCALE] [COUNT] [COLD]   (tools/measure-xcopy)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int serverPid;

static long long ServerNs(void) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/schedstat", serverPid);
    FILE* f = fopen(path, "r");
    long long ns = 0;
    if (!f || fscanf(f, "%lld", &ns) != 1) {
        fprintf(stderr, "xcopy-cost: cannot read %s\n", path);
        exit(1);
    }
    fclose(f);
    return ns;
}

static unsigned char* junk;
static void Evict(void) {
    for (size_t i = 0; i < (64u << 20); i += 64) junk[i]++;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: xcopy-cost SERVER_PID [SCALE] [COUNT] [COLD]\n");
        return 2;
    }
    serverPid = atoi(argv[1]);
    const int s = argc > 2 ? atoi(argv[2]) : 4;
    const int count = argc > 3 ? atoi(argv[3]) : 40;
    const int cold = argc > 4 ? atoi(argv[4]) : 1;
    Display* d = XOpenDisplay(NULL);
    if (!d || s < 1 || count < 1) {
        fprintf(stderr, "xcopy-cost: no display, or a bad argument\n");
        return 1;
    }
    junk = calloc(64u << 20, 1);
    const int W = DisplayWidth(d, 0), H = DisplayHeight(d, 0);
    const int cw = 510 * s, ch = 413 * s;
    const int x0 = (W - 640 * s) / 2 + 65 * s, y0 = (H - 480 * s) / 2 + 34 * s;
    if (!junk || x0 < 4 * s || y0 < 4 * s) {
        fprintf(stderr, "xcopy-cost: the screen is smaller than 640 x 480 times %d\n", s);
        return 1;
    }
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = 0;
    Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, (unsigned)W, (unsigned)H, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapWindow(d, w);
    XGCValues v;
    v.graphics_exposures = False;
    GC gc = XCreateGC(d, w, GCGraphicsExposures, &v);
    // Noise, so that no copy is of one colour: a strip at a time.
    const int strip = 64;
    char* noise = malloc((size_t)W * strip * 4);
    XImage* im = XCreateImage(d, DefaultVisual(d, 0), (unsigned)DefaultDepth(d, 0), ZPixmap, 0, noise, (unsigned)W,
                              (unsigned)strip, 32, 0);
    unsigned seed = 1;
    for (int y = 0; y < H; y += strip) {
        for (size_t i = 0; i < (size_t)W * strip * 4; ++i) noise[i] = (char)((seed = seed * 214013u + 2531011u) >> 16);
        XPutImage(d, w, gc, im, 0, 0, 0, y, (unsigned)W, (unsigned)strip);
    }
    XSync(d, False);
    Pixmap bounce = XCreatePixmap(d, w, (unsigned)cw, (unsigned)ch, (unsigned)DefaultDepth(d, 0));

    static const struct {
        const char* name;
        int dx, dy;  // at 640 x 480
    } shifts[] = {{"left 1 (Stress)", -1, 0}, {"right 2 (Stress)", 2, 0}, {"up 1", 0, -1},
                  {"down 1", 0, 1},           {"down-right 1", 1, 1},     {"up-right 1", 1, -1}};
    static const struct {
        int w, h;  // a box at 640 x 480; 0: the whole copy
    } boxes[] = {{0, 0}, {16, 16}, {16, 4}, {64, 4}, {128, 16}};
    XRectangle* clip = malloc(sizeof(XRectangle) * 40000);
    printf("X server's CPU per pixel copied, %d x %d, scale %d, %s; area %d x %d\n", W, H, s,
           cold ? "from memory" : "warm", cw, ch);
    printf("%-18s %-14s %8s %10s %12s\n", "copy", "clip", "boxes", "ns/pixel", "ns/box row");
    for (size_t k = 0; k < sizeof shifts / sizeof *shifts; ++k) {
        const int dx = shifts[k].dx * s, dy = shifts[k].dy * s;
        for (size_t b = 0; b < sizeof boxes / sizeof *boxes; ++b) {
            const int bw = boxes[b].w * s, bh = boxes[b].h * s;
            int n = 0;
            long long pixels = 0, rows = 0;
            if (bw) {
                // Every other box of a grid of 16 x 16 blocks, as a clip of changed blocks looks.
                for (int y = y0 + 16 * s; y + bh <= y0 + ch - 16 * s; y += 16 * s)
                    for (int x = x0 + 16 * s + (y / (16 * s) % 2) * 16 * s; x + bw <= x0 + cw - 16 * s;
                         x += bw + 16 * s) {
                        clip[n++] = (XRectangle){(short)x, (short)y, (unsigned short)bw, (unsigned short)bh};
                        pixels += (long long)bw * bh;
                        rows += bh;
                    }
                XSetClipRectangles(d, gc, 0, 0, clip, n, Unsorted);
            } else {
                XSetClipMask(d, gc, None);
                n = 1, pixels = (long long)cw * ch, rows = ch;
            }
            long long spent = 0;
            for (int i = 0; i < count; ++i) {
                if (cold) Evict();
                XSync(d, False);
                const long long t0 = ServerNs();
                XCopyArea(d, w, w, gc, x0, y0, (unsigned)cw, (unsigned)ch, x0 + dx, y0 + dy);
                XSync(d, False);
                spent += ServerNs() - t0;
            }
            char shape[32];
            if (bw) snprintf(shape, sizeof shape, "%d x %d boxes", boxes[b].w, boxes[b].h);
            else snprintf(shape, sizeof shape, "whole");
            printf("%-18s %-14s %8d %10.3f %12.1f\n", shifts[k].name, shape, n,
                   (double)spent / ((double)count * pixels), (double)spent / ((double)count * rows));
        }
    }
    // To the right by way of a pixmap: two forward copies instead of one backward.
    XSetClipMask(d, gc, None);
    long long spent = 0;
    for (int i = 0; i < count; ++i) {
        if (cold) Evict();
        XSync(d, False);
        const long long t0 = ServerNs();
        XCopyArea(d, w, bounce, gc, x0, y0, (unsigned)(cw - 2 * s), (unsigned)ch, 2 * s, 0);
        XCopyArea(d, bounce, w, gc, 2 * s, 0, (unsigned)(cw - 2 * s), (unsigned)ch, x0 + 2 * s, y0);
        XSync(d, False);
        spent += ServerNs() - t0;
    }
    printf("%-18s %-14s %8d %10.3f\n", "right 2, by pixmap", "whole", 1,
           (double)spent / ((double)count * (cw - 2 * s) * ch));
    XFreePixmap(d, bounce);
    XDestroyImage(im);  // and the noise
    free(clip);
    free(junk);
    XCloseDisplay(d);
    return 0;
}
