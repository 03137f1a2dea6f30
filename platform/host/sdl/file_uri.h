// The local file a file:// URI names, as the desktop portal hands its
// picture over: percent-escapes decoded (a space, a letter outside ASCII in
// UTF-8). Null for any other URI or a broken escape; g_free the result.
#pragma once

#ifndef ZENTHOR_USES_HOST_SDL
#error "host/sdl/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <glib.h>

namespace host::sdl {

inline gchar* FileOfUri(const char* uri) { return g_filename_from_uri(uri, nullptr, nullptr); }

}  // namespace host::sdl
