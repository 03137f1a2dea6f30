// The viewporter's client code as wayland-scanner writes it, compiled as
// C++: C that C++ takes once the header has declared its interfaces extern.
#include "viewporter-client-protocol.h"

#include "viewporter-protocol.c"
