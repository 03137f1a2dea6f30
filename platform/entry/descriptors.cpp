// A process started with too few file descriptors fails deep inside Xlib,
// SDL or fontconfig, each naming something else ("x11 not available", no
// font). Said at the start instead.
#include <fcntl.h>
#include <sys/resource.h>

#include "entry.h"

namespace entry {

bool EnoughDescriptors(int* limit, int* free) {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= 4096) return true;
    const int n = static_cast<int>(r.rlim_cur);
    int open = 0;
    for (int fd = 0; fd < n; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) ++open;
    *limit = n;
    *free = n - open;
    return *free >= kDescriptorsNeeded;
}

}  // namespace entry
