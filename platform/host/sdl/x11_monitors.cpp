/*
 * Lists the monitors RandR reports, picks the one that counts as the screen and subscribes to
 * changes. QueryMonitors supplies the list to both PrimaryMonitor and XwaylandOutputs, while
 * ChoosePrimaryMonitor works on plain rects without asking the server. No state is kept here
 * between calls, but PrimaryMonitor relies on Xlib's stored screen size, which has to be brought
 * up to date after a change, as IsMonitorNotice does for a screen notice.
 */
#include "x11_monitors.h"

#include <X11/extensions/Xrandr.h>

#include "screen_output.h"

namespace host::sdl {

// Each pass runs only if the one before found nothing. A monitor marked primary but lying wholly
// off the root is passed over, so the result does not come out empty on its account.
px::Rect ChoosePrimaryMonitor(const std::vector<MonitorInfo>& monitors, int rootWidth, int rootHeight) {
    const px::Rect root{0, 0, rootWidth, rootHeight};
    const MonitorInfo* pick = nullptr;
    for (const MonitorInfo& m : monitors)
        if (m.primary && !px::Empty(px::Intersect(m.rect, root))) {
            pick = &m;
            break;
        }
    for (size_t i = 0; !pick && i < monitors.size(); ++i)
        if (monitors[i].rect.left == 0 && monitors[i].rect.top == 0 && !px::Empty(monitors[i].rect))
            pick = &monitors[i];
    for (size_t i = 0; !pick && i < monitors.size(); ++i)
        if (!px::Empty(px::Intersect(monitors[i].rect, root))) pick = &monitors[i];
    if (!pick) return root;
    // A 2560 x 1440 monitor at the origin of a 1920 x 1080 root comes out as 1920 x 1080.
    return px::Intersect(pick->rect, root);
}

namespace {

bool RandrVersion(Display* display, int* major, int* minor) {
    int event = 0, error = 0;
    return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, major, minor);
}

}  // namespace

std::vector<MonitorInfo> QueryMonitors(Display* display) {
    std::vector<MonitorInfo> out;
    int major = 0, minor = 0;
    if (!RandrVersion(display, &major, &minor)) return out;
    const Window root = DefaultRootWindow(display);
    if (major > 1 || (major == 1 && minor >= 5)) {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& m = monitors[i];
            // Right and bottom are exclusive: 1920 pixels wide at x = 1920 gives left 1920 and
            // right 3840.
            out.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
        }
        if (monitors) XRRFreeMonitors(monitors);
        return out;
    }
    // Before 1.2 there are no CRTCs to ask about; the empty list makes ChoosePrimaryMonitor take
    // the whole root.
    if (major == 1 && minor < 2) return out;
    // RandR 1.2 to 1.4: every CRTC that shows a mode is a monitor.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
    if (!res) return out;
    const RROutput primary = XRRGetOutputPrimary(display, root);
    for (int i = 0; i < res->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, res->crtcs[i]);
        if (!crtc) continue;
        if (crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
            bool isPrimary = false;
            // One CRTC may feed several outputs, and any of them can be the primary. With no
            // primary set, None must not count as a match.
            for (int o = 0; o < crtc->noutput; ++o) isPrimary |= crtc->outputs[o] == primary && primary != None;
            const int x = crtc->x, y = crtc->y;
            out.push_back({{x, y, x + static_cast<int>(crtc->width), y + static_cast<int>(crtc->height)}, isPrimary});
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return out;
}

px::Rect PrimaryMonitor(Display* display, bool xwayland) {
    const int screen = DefaultScreen(display);
    const std::vector<MonitorInfo> monitors = QueryMonitors(display);
    if (xwayland) {
        std::vector<OutputInfo> outputs;
        for (const MonitorInfo& m : monitors) outputs.push_back({m.rect, m.primary, false});
        MarkLike(&outputs, SwayOutputs());
        // An index into outputs, which has the order of monitors. A negative one falls through to
        // the ordinary choice, cut to the root.
        const int pick = ChooseScreenOutput(outputs);
        if (pick >= 0) return outputs[pick].rect;
    }
    return ChoosePrimaryMonitor(monitors, DisplayWidth(display, screen), DisplayHeight(display, screen));
}

std::vector<OutputInfo> XwaylandOutputs() {
    std::vector<OutputInfo> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return out;
    for (const MonitorInfo& m : QueryMonitors(display)) out.push_back({m.rect, m.primary, false});
    XCloseDisplay(display);
    return out;
}

bool SelectMonitorNotices(Display* display) {
    int major = 0, minor = 0;
    if (!RandrVersion(display, &major, &minor)) return false;
    int mask = RRScreenChangeNotifyMask;
    // CRTC and output notices exist only from RandR 1.2 on, so an older server is not asked for
    // them.
    if (major > 1 || minor >= 2) mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
    XRRSelectInput(display, DefaultRootWindow(display), mask);
    return true;
}

// The server assigns the extension's first event number, so types are compared relative to base.
bool IsMonitorNotice(Display* display, const XEvent& event) {
    int base = 0, error = 0;
    if (!XRRQueryExtension(display, &base, &error)) return false;
    // XRRUpdateConfiguration keeps Xlib's idea of the screen's size current.
    if (event.type == base + RRScreenChangeNotify) {
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
        return true;
    }
    // RRNotify is the one event type that carries both CRTC and output changes.
    return event.type == base + RRNotify;
}

}  // namespace host::sdl
