// The protocols' client code as wayland-scanner writes it, compiled as
// C++: C that C++ takes once the headers have declared its interfaces extern.
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include "viewporter-protocol.c"
#include "xdg-shell-protocol.c"
