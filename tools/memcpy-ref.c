/* A reference for timings: copies SIZE bytes from one buffer into another
 * COUNT times with memcpy and prints the seconds the copies took (not the
 * page faults: both buffers are written before the clock starts) and the
 * bandwidth. Buffers larger than the caches give the cold copy.
 *
 *   cc -O2 -o memcpy-ref tools/memcpy-ref.c && ./memcpy-ref [MIB] [COUNT]   (default 1024 4)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? strtoul(argv[1], NULL, 10) : 1024;
    const int count = argc > 2 ? atoi(argv[2]) : 4;
    const size_t size = mib << 20;
    unsigned char* a = malloc(size);
    unsigned char* b = malloc(size);
    if (!a || !b || count < 1 || !size) {
        fprintf(stderr, "memcpy-ref: no room for two buffers of %zu MiB\n", mib);
        return 1;
    }
    memset(a, 1, size);
    memset(b, 2, size);
    const double t0 = now();
    for (int i = 0; i < count; ++i) {
        memcpy(i % 2 ? a : b, i % 2 ? b : a, size);
        /* The copy is used: no compiler may drop it. */
        __asm__ volatile("" : : "r"(a), "r"(b) : "memory");
    }
    const double s = now() - t0;
    printf("%.3f s %.2f GB/s\n", s, (double)size * count / s / 1e9);
    return a[size / 2] + b[size / 3] == 0;
}
