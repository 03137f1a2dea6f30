// The protocols' client code as wayland-scanner writes it, compiled as C++:
// C that C++ takes once the headers have declared its interfaces extern
// (a const at namespace scope would otherwise stay inside this file).
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include "virtual-keyboard-unstable-v1-protocol.c"
#include "wlr-virtual-pointer-unstable-v1-protocol.c"

#ifdef WLINPUT_FAKE_INPUT
#include "fake-input-client-protocol.h"
#include "fake-input-protocol.c"
#endif
