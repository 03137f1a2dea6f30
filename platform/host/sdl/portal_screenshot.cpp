#include "portal_screenshot.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "file_uri.h"
#include "portal_png.h"

namespace host::sdl {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr int kPingEveryMs = 500;

using Clock = std::chrono::steady_clock;

// Since when the portal has left a question unanswered, across the calls of
// the process: a portal that kept SDL's start waiting gets no fresh five
// seconds for the screenshot.
bool g_silent = false;
Clock::time_point g_silentSince;

int MsSince(Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A private connection, closed when done: the shared one would stay open
// for the rest of the process.
GDBusConnection* OpenBus(GError** error) {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error);
    GDBusConnection* bus = nullptr;
    if (address)
        bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, error);
    g_free(address);
    return bus;
}

// Everything the request learns, filled in by the callbacks on our context.
struct State {
    Clock::time_point lastLife;  // the last answer of any kind from the portal
    int pending = 0;             // our calls not yet called back
    bool pinging = false;
    Clock::time_point lastPing;
    bool replied = false;  // to the Screenshot call
    std::string handle;
    GError* callError = nullptr;
    bool came = false;  // the Response
    guint32 response = 2;
    std::string uri;
    bool gone = false;    // the portal's name lost its owner
    bool closed = false;  // the bus closed our connection
    GDBusConnection* bus = nullptr;
    GCancellable* cancel = nullptr;
};

void Alive(State* s) {
    s->lastLife = Clock::now();
    g_silent = false;
}

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
    State* s = static_cast<State*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &s->response, &results);
    const gchar* uri = nullptr;
    if (g_variant_lookup(results, "uri", "&s", &uri) && uri) s->uri = uri;
    g_variant_unref(results);
    s->came = true;
    Alive(s);
}

void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data) {
    const gchar *name = nullptr, *before = nullptr, *after = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &before, &after);
    if (after && !*after) static_cast<State*>(data)->gone = true;
}

void OnClosed(GDBusConnection*, gboolean, GError*, gpointer data) { static_cast<State*>(data)->closed = true; }

bool MeansGone(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

// The bus answers NoReply for a peer that left while our call was open.
bool MeansCrashed(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED);
}

void OnPong(GObject* source, GAsyncResult* result, gpointer data) {
    State* s = static_cast<State*>(data);
    --s->pending;
    s->pinging = false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        Alive(s);
    } else {
        // Before the portal took the call it may still be starting. An
        // error it sent itself is a sign of life too.
        if ((s->replied && MeansGone(error)) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY))
            s->gone = true;
        else if (g_dbus_error_is_remote_error(error) && !MeansGone(error)) Alive(s);
        g_error_free(error);
    }
}

void OnScreenshotCalled(GObject* source, GAsyncResult* result, gpointer data) {
    State* s = static_cast<State*>(data);
    --s->pending;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    s->replied = true;
    if (reply) {
        const gchar* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        s->handle = handle;
        g_variant_unref(reply);
        Alive(s);
    } else if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        s->callError = error;
        return;
    }
    if (error) g_error_free(error);
}

// Every tick: one ping out at a time, every half second, so that a portal
// that stops answering shows within its silence. The ping asks the portal's
// version: GDBus answers org.freedesktop.DBus.Peer.Ping on a thread of its
// own, even for a portal whose main loop is stuck.
gboolean OnTick(gpointer data) {
    State* s = static_cast<State*>(data);
    if (!s->pinging && MsSince(s->lastPing) >= kPingEveryMs) {
        s->pinging = true;
        s->lastPing = Clock::now();
        ++s->pending;
        g_dbus_connection_call(s->bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.portal.Screenshot", "version"), nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, s->cancel, OnPong, s);
    }
    return G_SOURCE_CONTINUE;
}

// The request object the portal will make for our token: the sender's unique
// name without its colon, dots made underscores.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// A portal that is not there shows in the call's error: nobody owns the
// name and nothing would start it, or its owner lacks the interface.
bool MeansNoPortal(const GError* error) {
    return MeansGone(error) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED);
}

// Whether the person has said no to screenshots for good: the permission
// the portal keeps for programs outside a sandbox (app id "").
bool ScreenshotsDenied(GDBusConnection* bus) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.impl.portal.PermissionStore", "/org/freedesktop/impl/portal/PermissionStore",
        "org.freedesktop.impl.portal.PermissionStore", "Lookup", g_variant_new("(ss)", "screenshot", "screenshot"),
        G_VARIANT_TYPE("(a{sas}v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    if (!reply) return false;
    GVariant* table = g_variant_get_child_value(reply, 0);
    const gchar** values = nullptr;
    bool denied = false;
    if (g_variant_lookup(table, "", "^a&s", &values) && values && values[0]) denied = std::strcmp(values[0], "no") == 0;
    g_free(values);
    g_variant_unref(table);
    g_variant_unref(reply);
    return denied;
}

// KDE's portal saves into the person's pictures and gives up ("cancelled")
// when that folder is missing.
std::string MissingPicturesFolder() {
    const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
    if (!desktop || !std::strstr(desktop, "KDE")) return std::string();
    const gchar* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    std::string dir = pictures ? pictures : std::string(g_get_home_dir()) + "/Pictures";
    return g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR) ? std::string() : dir;
}

// The file goes when the portal made it for this request: a regular file of
// ours, written since the request began. One that was there before stays.
void RemoveIfMadeForUs(const char* file, const timespec& since) {
    struct stat st;
    if (lstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) return;
    const timespec& m = st.st_mtim;
    if (m.tv_sec < since.tv_sec || (m.tv_sec == since.tv_sec && m.tv_nsec < since.tv_nsec)) return;
    unlink(file);
}

}  // namespace

PortalResult TakePortalScreenshot(const PortalRequest& request, px::OwnedBuffer* out, std::string* why) {
    // A main context of our own: the answers, the pings and the ticks are
    // dispatched here, whatever else of the process uses GLib.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // The file system's clock is coarse: a file written at the request's
    // start may carry a time a tick before it.
    timespec since{};
    clock_gettime(CLOCK_REALTIME, &since);
    since.tv_nsec -= 20 * 1000 * 1000;
    if (since.tv_nsec < 0) since.tv_nsec += 1000 * 1000 * 1000, --since.tv_sec;
    const Clock::time_point start = Clock::now();

    PortalResult result = PortalResult::NoPortal;
    GError* error = nullptr;
    State s;
    s.lastLife = g_silent ? g_silentSince : start;
    s.bus = OpenBus(&error);
    if (!s.bus) {
        *why = std::string("no session bus (") + (error ? error->message : "unknown") + ")";
        if (error) g_error_free(error);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        return result;
    }
    s.cancel = g_cancellable_new();
    const gulong closedHandler = g_signal_connect(s.bus, "closed", G_CALLBACK(OnClosed), &s);
    // Subscribed before the call: a fast portal answers before the call's
    // reply is read, and the answer would be lost.
    static int requests = 0;
    const std::string token = "zenthor" + std::to_string(getpid()) + "_" + std::to_string(++requests);
    std::string path = RequestPath(s.bus, token);
    guint subscription = g_dbus_connection_signal_subscribe(s.bus, kPortal, "org.freedesktop.portal.Request",
                                                            "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            OnResponse, &s, nullptr);
    const guint owner = g_dbus_connection_signal_subscribe(s.bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                           "NameOwnerChanged", "/org/freedesktop/DBus", kPortal,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, &s, nullptr);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
    ++s.pending;
    g_dbus_connection_call(s.bus, kPortal, kPortalPath, "org.freedesktop.portal.Screenshot", "Screenshot",
                           g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                           request.patienceMs + 1000, s.cancel, OnScreenshotCalled, &s);
    GSource* tick = g_timeout_source_new(100);
    g_source_set_callback(tick, OnTick, &s, nullptr);
    g_source_attach(tick, context);

    bool resubscribed = false;
    enum { Waiting, Stalled, Late } wait = Waiting;
    while (!s.came && !s.callError && !s.gone && !s.closed) {
        // A portal older than handle_token makes a path of its own.
        if (s.replied && !resubscribed && !s.handle.empty() && s.handle != path) {
            resubscribed = true;
            g_dbus_connection_signal_unsubscribe(s.bus, subscription);
            path = s.handle;
            subscription = g_dbus_connection_signal_subscribe(s.bus, kPortal, "org.freedesktop.portal.Request",
                                                              "Response", path.c_str(), nullptr,
                                                              G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &s, nullptr);
        }
        if (MsSince(s.lastLife) > request.silenceMs) {
            wait = Stalled;
            break;
        }
        if (MsSince(start) > request.patienceMs) {
            wait = Late;
            break;
        }
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(tick);
    g_source_unref(tick);

    if (s.came && s.response == 0 && !s.uri.empty()) {
        gchar* file = FileOfUri(s.uri.c_str());
        std::string problem = "it is not a local file";
        if (file && ReadPortalPng(file, request.maxWidth, request.maxHeight, out, &problem)) {
            result = PortalResult::Ok;
        } else {
            result = PortalResult::Unreadable;
            *why = "the desktop portal's picture cannot be read (" + s.uri + "): " + problem;
        }
        if (file) RemoveIfMadeForUs(file, since);
        g_free(file);
    } else if (s.came) {
        const std::string missing = s.response == 1 ? MissingPicturesFolder() : std::string();
        if (!missing.empty()) {
            result = PortalResult::Failed;
            *why = "the desktop's screenshot service saves into " + missing +
                   ", which does not exist (it answered cancelled)";
        } else if (s.response == 1) {
            result = PortalResult::Refused;
            *why = "the person refused the screenshot (the desktop portal answered cancelled)";
        } else if (s.response == 2 && ScreenshotsDenied(s.bus)) {
            result = PortalResult::Refused;
            *why = "the person refused screenshots to programs (the desktop portal answered response 2)";
        } else if (s.response == 2) {
            result = PortalResult::NoPortal;
            *why = "no screenshot service on this desktop (the desktop portal answered response 2)";
        } else {
            result = PortalResult::Failed;
            *why = "the desktop portal ended the request with response " + std::to_string(s.response);
        }
    } else if (s.callError) {
        const bool timedOut = g_error_matches(s.callError, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        result = timedOut                     ? PortalResult::Timeout
                 : MeansNoPortal(s.callError) ? PortalResult::NoPortal
                 : MeansCrashed(s.callError)  ? PortalResult::Crashed
                                              : PortalResult::Refused;
        *why = timedOut ? "the desktop portal did not answer within " + std::to_string(request.patienceMs) + " ms"
               : result == PortalResult::NoPortal
                   ? std::string("no desktop portal serves screenshots (") + s.callError->message + ")"
               : result == PortalResult::Crashed
                   ? std::string("the desktop portal crashed before it answered (") + s.callError->message + ")"
                   : std::string("the desktop portal refused the request (") + s.callError->message + ")";
    } else if (s.gone || s.closed) {
        result = PortalResult::Crashed;
        *why = s.closed ? "the session bus closed the connection before the desktop portal answered"
                        : "the desktop portal crashed before it answered";
    } else {
        result = PortalResult::Timeout;
        *why = wait == Stalled
                   ? "the desktop portal stopped answering (silent for " + std::to_string(request.silenceMs) + " ms)"
                   : "no answer from the desktop portal within " + std::to_string(request.patienceMs) +
                         " ms (a question to the person left open?)";
        if (wait == Stalled && !g_silent) {
            g_silent = true;
            g_silentSince = s.lastLife;
        }
        // Withdrawn, so that a picture taken late is not left behind by a
        // portal that still finishes.
        if (!s.handle.empty())
            g_dbus_connection_call(s.bus, kPortal, s.handle.c_str(), "org.freedesktop.portal.Request", "Close", nullptr,
                                   nullptr, G_DBUS_CALL_FLAGS_NONE, 200, nullptr, nullptr, nullptr);
    }

    // Our calls still open are called back, cancelled, before the state goes.
    g_cancellable_cancel(s.cancel);
    while (s.pending > 0) g_main_context_iteration(context, TRUE);
    if (s.callError) g_error_free(s.callError);
    g_dbus_connection_signal_unsubscribe(s.bus, subscription);
    g_dbus_connection_signal_unsubscribe(s.bus, owner);
    g_signal_handler_disconnect(s.bus, closedHandler);
    g_dbus_connection_flush_sync(s.bus, nullptr, nullptr);
    g_dbus_connection_close_sync(s.bus, nullptr, nullptr);
    g_object_unref(s.bus);
    g_object_unref(s.cancel);
    // Whatever the unsubscription left queued is dropped with the context.
    while (g_main_context_iteration(context, FALSE)) {}
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return result;
}

namespace {

struct Setting {
    GVariant* value = nullptr;
    bool done = false;
    bool timedOut = false;
};

void OnSetting(GObject* source, GAsyncResult* result, gpointer data) {
    Setting* s = static_cast<Setting*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    s->done = true;
    if (reply) {
        // The value comes wrapped in one variant or, from older portals, two.
        GVariant* v = g_variant_get_child_value(reply, 0);
        while (v && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
            GVariant* inner = g_variant_get_variant(v);
            g_variant_unref(v);
            v = inner;
        }
        s->value = v;
        g_variant_unref(reply);
    } else {
        s->timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        g_error_free(error);
    }
}

}  // namespace

void SetCursorSettingsFromPortal(int timeoutMs) {
    const bool haveTheme = std::getenv("XCURSOR_THEME"), haveSize = std::getenv("XCURSOR_SIZE");
    if (haveTheme && haveSize) return;
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const Clock::time_point start = Clock::now();
    Setting theme, size;
    GDBusConnection* bus = OpenBus(nullptr);
    if (bus) {
        const char* keys[2] = {"cursor-theme", "cursor-size"};
        Setting* into[2] = {&theme, &size};
        for (int i = 0; i < 2; ++i)
            g_dbus_connection_call(bus, kPortal, kPortalPath, "org.freedesktop.portal.Settings", "Read",
                                   g_variant_new("(ss)", "org.gnome.desktop.interface", keys[i]), G_VARIANT_TYPE("(v)"),
                                   G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, OnSetting, into[i]);
        while (!theme.done || !size.done) g_main_context_iteration(context, TRUE);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    while (g_main_context_iteration(context, FALSE)) {}
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if ((theme.timedOut || size.timedOut) && !g_silent) {
        g_silent = true;
        g_silentSince = start;
    }
    // SDL's own defaults where the desktop says nothing.
    std::string themeName = "default", sizeText = "24";
    if (theme.value && g_variant_is_of_type(theme.value, G_VARIANT_TYPE_STRING) &&
        *g_variant_get_string(theme.value, nullptr))
        themeName = g_variant_get_string(theme.value, nullptr);
    if (size.value && g_variant_is_of_type(size.value, G_VARIANT_TYPE_INT32) && g_variant_get_int32(size.value) > 0)
        sizeText = std::to_string(g_variant_get_int32(size.value));
    if (theme.value) g_variant_unref(theme.value);
    if (size.value) g_variant_unref(size.value);
    if (!haveTheme) setenv("XCURSOR_THEME", themeName.c_str(), 0);
    if (!haveSize) setenv("XCURSOR_SIZE", sizeText.c_str(), 0);
}

}  // namespace host::sdl
