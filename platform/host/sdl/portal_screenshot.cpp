#include "portal_screenshot.h"

#include <gio/gio.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "file_uri.h"

namespace host::sdl {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// What the Request's Response brought, filled in by the signal handler.
struct Answer {
    bool came = false;
    guint32 response = 2;
    std::string uri;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
    Answer* answer = static_cast<Answer*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &answer->response, &results);
    const gchar* uri = nullptr;
    if (g_variant_lookup(results, "uri", "&s", &uri) && uri) answer->uri = uri;
    g_variant_unref(results);
    answer->came = true;
}

gboolean OnDeadline(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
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
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED);
}

// Straight into BGRX: libpng's own conversion handles every depth, palette
// and alpha of the file. The alpha byte stands in the X byte's place.
bool ReadPng(const char* path, px::OwnedBuffer* out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_BGRA;
    if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
        png_image_free(&image);
        return false;
    }
    out->Reset(static_cast<int>(image.width), static_cast<int>(image.height), px::Format::BGRX32);
    const px::Buffer& b = out->view();
    if (!png_image_finish_read(&image, nullptr, b.bits, b.pitch, nullptr)) {
        png_image_free(&image);
        *out = px::OwnedBuffer();
        return false;
    }
    return true;
}

// The portal's own temporary files go; a desktop that saved the picture
// among the person's files (GNOME does, in Pictures) keeps it.
bool InTemporaryPlace(const char* path) {
    gchar* dir = g_path_get_dirname(path);
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    const bool temporary = std::strcmp(dir, g_get_tmp_dir()) == 0 ||
                           (runtime && *runtime && g_str_has_prefix(dir, runtime));
    g_free(dir);
    return temporary;
}

}  // namespace

PortalResult TakePortalScreenshot(int timeoutMs, px::OwnedBuffer* out, std::string* why) {
    // A main context of our own: the Response signal and the deadline are
    // dispatched here, whatever else of the process uses GLib.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    PortalResult result = PortalResult::NoPortal;
    GError* error = nullptr;
    Answer answer;
    guint subscription = 0;
    GDBusConnection* bus = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A private connection, closed when done: the shared one would stay
    // open for the rest of the process.
    if (address)
        bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    g_free(address);
    if (!bus) {
        *why = std::string("no session bus (") + (error ? error->message : "unknown") + ")";
    } else {
        // Subscribed before the call: a fast portal answers before the call's
        // reply is read, and the answer would be lost.
        // A token of its own for every request of the process.
        static int requests = 0;
        const std::string token = "zenthor" + std::to_string(getpid()) + "_" + std::to_string(++requests);
        std::string path = RequestPath(bus, token);
        subscription = g_dbus_connection_signal_subscribe(bus, kPortal, "org.freedesktop.portal.Request", "Response",
                                                          path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse,
                                                          &answer, nullptr);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
        GVariant* reply = g_dbus_connection_call_sync(bus, kPortal, kPortalPath, "org.freedesktop.portal.Screenshot",
                                                      "Screenshot", g_variant_new("(sa{sv})", "", &options),
                                                      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr,
                                                      &error);
        if (!reply) {
            const bool timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
            result = timedOut               ? PortalResult::Timeout
                     : MeansNoPortal(error) ? PortalResult::NoPortal
                                            : PortalResult::Refused;
            *why = timedOut ? "the desktop portal did not answer within " + std::to_string(timeoutMs) + " ms"
                            : std::string(result == PortalResult::NoPortal ? "no desktop portal serves screenshots ("
                                                                           : "the desktop portal refused (") +
                                  error->message + ")";
        } else {
            // A portal older than handle_token makes a path of its own.
            const gchar* handle = nullptr;
            g_variant_get(reply, "(&o)", &handle);
            if (path != handle) {
                g_dbus_connection_signal_unsubscribe(bus, subscription);
                path = handle;
                subscription = g_dbus_connection_signal_subscribe(
                    bus, kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
                    G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer, nullptr);
            }
            g_variant_unref(reply);
            bool late = false;
            GSource* deadline = g_timeout_source_new(static_cast<guint>(timeoutMs));
            g_source_set_callback(deadline, OnDeadline, &late, nullptr);
            g_source_attach(deadline, context);
            while (!answer.came && !late) g_main_context_iteration(context, TRUE);
            g_source_destroy(deadline);
            g_source_unref(deadline);
            if (!answer.came) {
                result = PortalResult::Timeout;
                *why = "the desktop portal did not answer within " + std::to_string(timeoutMs) + " ms";
                // Withdrawn, so that a picture taken late is not left behind
                // by a portal that still finishes.
                g_dbus_connection_call_sync(bus, kPortal, path.c_str(), "org.freedesktop.portal.Request", "Close",
                                            nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 200, nullptr, nullptr);
            } else if (answer.response != 0 || answer.uri.empty()) {
                result = PortalResult::Refused;
                *why = answer.response == 1 ? "the desktop portal refused the screenshot (cancelled)"
                                            : "the desktop portal refused the screenshot (response " +
                                                  std::to_string(answer.response) + ")";
            } else {
                gchar* file = FileOfUri(answer.uri.c_str());
                if (file && ReadPng(file, out)) {
                    result = PortalResult::Ok;
                } else {
                    result = PortalResult::Unreadable;
                    *why = "the desktop portal's picture cannot be read (" + answer.uri + ")";
                }
                if (file && InTemporaryPlace(file)) unlink(file);
                g_free(file);
            }
        }
        if (subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    if (error) g_error_free(error);
    // Whatever the unsubscription left queued is dropped with the context.
    while (g_main_context_iteration(context, FALSE)) {}
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return result;
}

}  // namespace host::sdl
