/*
 * Settles which of SDL's displays is the screen and where that screen lies in a portal's picture.
 * ScreenDisplay lists SDL's displays, lets MarkLike carry over the primary and focused marks that
 * mutter, Xwayland or sway report, and leaves the pick to ChooseScreenOutput. A desktop that
 * doesn't answer gives an empty list, which marks nothing, so the pick falls back on position.
 * PortalPart is arithmetic alone: it scales the screen's rectangle from the layout to the picture.
 */
#include "screen_output.h"

#include <SDL.h>
#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "x11_monitors.h"

namespace host::sdl {

// Each rule scans the whole list before the next is tried, so a primary at index 1 beats a focused
// output at index 0. Within a rule the lowest index wins, and an output with an empty rect is
// passed over even if it is the primary.
int ChooseScreenOutput(const std::vector<OutputInfo>& outputs) {
    const auto first = [&](auto&& pred) {
        for (size_t i = 0; i < outputs.size(); ++i)
            if (!px::Empty(outputs[i].rect) && pred(outputs[i])) return static_cast<int>(i);
        return -1;
    };
    int pick = first([](const OutputInfo& o) { return o.primary; });
    if (pick < 0) pick = first([](const OutputInfo& o) { return o.focused; });
    if (pick < 0) pick = first([](const OutputInfo& o) { return o.rect.left == 0 && o.rect.top == 0; });
    if (pick < 0) pick = first([](const OutputInfo&) { return true; });
    return pick;
}

namespace {

// Just enough JSON for get_outputs: an array of objects, of which the
// top-level "active", "focused" and "rect" are read and all else skipped.
struct Json {
    const char* p;
    const char* end;
    // Once false it stays false: the loops below stop on it, and ParseSwayOutputs discards its
    // list.
    bool ok = true;

    void Space() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }
    // A mismatch consumes only white space and leaves ok alone, so callers can use it to test for
    // an optional comma or an empty container.
    bool Eat(char c) {
        Space();
        if (p < end && *p == c) return ++p, true;
        return false;
    }
    std::string String() {
        std::string s;
        if (!Eat('"')) return ok = false, s;
        while (p < end && *p != '"') {
            // The backslash is dropped and the next character kept as it is, so an escaped quote
            // doesn't end the string. Other escapes are not translated: \n gives a plain n.
            if (*p == '\\' && p + 1 < end) ++p;
            s += *p++;
        }
        if (p >= end) ok = false;
        ++p;
        return s;
    }
    // Skips one value; numbers and literals are given back as their text.
    std::string Skip() {
        Space();
        if (p >= end) return ok = false, std::string();
        if (*p == '"') return String();
        if (*p == '{' || *p == '[') {
            // Objects and arrays share one loop, an object merely having a key and colon before
            // each value. Their contents are walked only to move p past them, and the text
            // returned is empty.
            const char close = *p == '{' ? '}' : ']';
            ++p;
            if (Eat(close)) return std::string();
            do {
                if (close == '}') {
                    String();
                    if (!Eat(':')) return ok = false, std::string();
                }
                Skip();
            } while (ok && Eat(','));
            if (!Eat(close)) ok = false;
            return std::string();
        }
        const char* start = p;
        while (p < end && !std::strchr(",}] \t\r\n", *p)) ++p;
        if (p == start) ok = false;
        return std::string(start, p);
    }
    // An object's members, each handed to member(key) with p at its value,
    // which member reads (or skips) itself.
    template <typename F>
    void Object(F&& member) {
        if (!Eat('{')) return void(ok = false);
        if (Eat('}')) return;
        do {
            const std::string key = String();
            if (!ok || !Eat(':')) return void(ok = false);
            // member must consume exactly one value, or the comma or brace expected next isn't
            // found and the parse fails.
            member(key);
        } while (ok && Eat(','));
        if (!Eat('}')) ok = false;
    }
};

}  // namespace

std::vector<OutputInfo> ParseSwayOutputs(const std::string& text) {
    std::vector<OutputInfo> out;
    Json j{text.data(), text.data() + text.size()};
    if (!j.Eat('[')) return out;
    if (j.Eat(']')) return out;
    do {
        OutputInfo o;
        // An output without "active" counts as active, but one without a usable "rect" is left
        // out.
        bool active = true, sized = false;
        j.Object([&](const std::string& key) {
            if (key == "active") {
                active = j.Skip() == "true";
            } else if (key == "focused") {
                o.focused = j.Skip() == "true";
            } else if (key == "rect") {
                int x = 0, y = 0, w = 0, h = 0;
                j.Object([&](const std::string& k) {
                    // Skip runs for every key, wanted or not, since it is what moves the cursor
                    // on.
                    const int v = std::atoi(j.Skip().c_str());
                    if (k == "x") x = v;
                    if (k == "y") y = v;
                    if (k == "width") w = v;
                    if (k == "height") h = v;
                });
                o.rect = {x, y, x + w, y + h};
                sized = w > 0 && h > 0;
            } else {
                j.Skip();
            }
        });
        if (j.ok && active && sized) out.push_back(o);
    } while (j.ok && j.Eat(','));
    // A malformed object drops the outputs read before it too: no half list is used.
    if (!j.ok) out.clear();
    return out;
}

// i3's IPC as sway speaks it: "i3-ipc", the payload's length and the
// message type in the host's byte order, then the payload.
std::vector<OutputInfo> SwayOutputs() {
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un addr{};
    // The length must leave room for the terminating zero that strcpy writes below.
    if (!path || !*path || std::strlen(path) >= sizeof addr.sun_path) return {};
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    // A sway that hangs must not hold the start.
    timeval limit{0, 500000};
    // The half second holds for each read or write, not for the whole exchange.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string reply;
    // 6 bytes of magic, 4 of length and 4 of type; the reply's header has the same layout and is
    // read into the same array.
    char header[14];
    std::memcpy(header, "i3-ipc", 6);
    const uint32_t fields[2] = {0, 3};  // no payload; GET_OUTPUTS
    std::memcpy(header + 6, fields, sizeof fields);
    // A stream socket may deliver the reply in pieces, so this reads on until n bytes are in. End
    // of stream, an error and a timeout all give false.
    const auto readAll = [fd](char* to, size_t n) {
        while (n > 0) {
            const ssize_t got = read(fd, to, n);
            if (got <= 0) return false;
            to += got, n -= static_cast<size_t>(got);
        }
        return true;
    };
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        write(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header) && readAll(header, sizeof header) &&
        std::memcmp(header, "i3-ipc", 6) == 0) {
        uint32_t length = 0;
        std::memcpy(&length, header + 6, sizeof length);
        // A length of 1 MiB or more is not read; reply stays empty and parses to no outputs.
        if (length < (1u << 20)) {
            reply.resize(length);
            if (!readAll(&reply[0], length)) reply.clear();
        }
    }
    close(fd);
    return ParseSwayOutputs(reply);
}

namespace {

px::Rect TopLeftOf(const std::vector<OutputInfo>& outputs) {
    px::Rect box;
    for (const OutputInfo& o : outputs) box = px::Union(box, o.rect);
    return box;
}

}  // namespace

// Only corners are compared, not sizes. If theirs start at (50, 0) and the primary is at (1970,
// 0), its offset of 1920 matches our output at (1920, 0) in a layout starting at 0. Marks are
// added and not cleared, so successive calls accumulate; a mark without a match is dropped.
void MarkLike(std::vector<OutputInfo>* outputs, const std::vector<OutputInfo>& theirs) {
    const px::Rect ours = TopLeftOf(*outputs), other = TopLeftOf(theirs);
    for (const OutputInfo& t : theirs) {
        if (!t.primary && !t.focused) continue;
        const px::Rect want = px::Shifted(t.rect, -other.left, -other.top);
        for (OutputInfo& o : *outputs) {
            const px::Rect at = px::Shifted(o.rect, -ours.left, -ours.top);
            if (at.left == want.left && at.top == want.top) {
                o.primary |= t.primary;
                o.focused |= t.focused;
                break;
            }
        }
    }
}

std::vector<OutputInfo> MutterOutputs() {
    std::vector<OutputInfo> out;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return out;
    // Without auto-start the call fails where mutter isn't running, instead of having the bus
    // launch a service.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig",
        "GetCurrentState", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return out;
    // (serial, monitors, logical monitors (x, y, scale, transform, primary,
    // monitors, properties), properties); sizes are the SDL displays'.
    if (g_variant_n_children(reply) >= 3) {
        GVariant* logical = g_variant_get_child_value(reply, 2);
        // The format string below must fit the value's type, so a reply of another shape is passed
        // over.
        if (g_variant_is_of_type(logical, G_VARIANT_TYPE("a(iiduba(ssss)a{sv})"))) {
            GVariantIter it;
            g_variant_iter_init(&it, logical);
            gint32 x = 0, y = 0;
            gboolean primary = FALSE;
            while (
                g_variant_iter_next(&it, "(iidub@a(ssss)@a{sv})", &x, &y, nullptr, nullptr, &primary, nullptr, nullptr))
                out.push_back({{x, y, x + 1, y + 1}, primary != FALSE, false});
        }
        g_variant_unref(logical);
    }
    g_variant_unref(reply);
    return out;
}

int ScreenDisplay() {
    std::vector<OutputInfo> outputs;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r{0, 0, 0, 0};
        // A display that can't be queried still gets an entry, with no size, so that indices here
        // remain SDL's own.
        if (SDL_GetDisplayBounds(i, &r) != 0) r = SDL_Rect{0, 0, 0, 0};
        outputs.push_back({{r.x, r.y, r.x + r.w, r.y + r.h}, false, false});
    }
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char* display = std::getenv("DISPLAY");
    // A substring test, as the variable may be a list such as "ubuntu:GNOME".
    if (desktop && std::strstr(desktop, "GNOME")) MarkLike(&outputs, MutterOutputs());
    else if (display && *display && !std::getenv("SWAYSOCK")) MarkLike(&outputs, XwaylandOutputs());
    MarkLike(&outputs, SwayOutputs());
    const int pick = ChooseScreenOutput(outputs);
    return pick < 0 ? 0 : pick;
}

// Two 1920x1080 outputs side by side make a box of 3840x1080. A picture of 7680x2160 gives a scale
// of 2 both ways, so the right-hand screen is the part from (3840, 0) to (7680, 2160). A picture
// of 3840x2160 gives scales of 1 and 2, and is taken whole.
px::Rect PortalPart(int width, int height, const std::vector<px::Rect>& outputs, const px::Rect& screen) {
    const px::Rect whole{0, 0, width, height};
    px::Rect box = screen;
    for (const px::Rect& r : outputs) box = px::Union(box, r);
    // Also keeps the divisions below from a zero width or height.
    if (px::Empty(box) || width <= 0 || height <= 0) return whole;
    const double sx = static_cast<double>(width) / box.Width(), sy = static_cast<double>(height) / box.Height();
    // Of another shape: not the box (a few per cent allow for outputs
    // whose fractional sizes were rounded).
    if (std::fabs(sx - sy) > 0.03 * std::fmax(sx, sy)) return whole;
    // Edges are rounded, not sizes, so neighbouring outputs meet at the same pixel. Subtracting
    // the origin allows for layouts that start at negative coordinates.
    const auto at = [](int v, int origin, double scale) { return static_cast<int>(std::lround((v - origin) * scale)); };
    const px::Rect part{at(screen.left, box.left, sx), at(screen.top, box.top, sy), at(screen.right, box.left, sx),
                        at(screen.bottom, box.top, sy)};
    // CapturePortal points straight into the picture at this rectangle, so it must not reach past
    // the edges.
    const px::Rect cut = px::Intersect(part, whole);
    return px::Empty(cut) ? whole : cut;
}

}  // namespace host::sdl
