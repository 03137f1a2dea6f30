#include "host.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}
}  // namespace

Backend& Get() {
    if (!Slot()) {
        std::fprintf(stderr, "zenthor: no host backend installed\n");
        std::abort();
    }
    return *Slot();
}

void Install(std::unique_ptr<Backend> backend) { Slot() = std::move(backend); }

bool Installed() { return Slot() != nullptr; }

}  // namespace host
