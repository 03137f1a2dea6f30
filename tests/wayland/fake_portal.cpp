// A desktop portal that never gives a picture, for the Wayland tests:
//   fake_portal refuse|cancel|silent
// owns org.freedesktop.portal.Desktop on the session bus and answers every
// Screenshot request with response 2 (refuse), 1 (cancel), or never (silent).
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kIntrospection[] =
    "<node><interface name='org.freedesktop.portal.Screenshot'>"
    "<method name='Screenshot'><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

guint32 g_response = 2;
bool g_silent = false;

void Call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    if (std::strcmp(method, "Screenshot") != 0) return;
    GVariant* options = nullptr;
    const gchar* parent = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string name = sender + 1;
    for (char& c : name)
        if (c == '.') c = '_';
    const std::string path = std::string("/org/freedesktop/portal/desktop/request/") + name + "/" + token;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    if (!g_silent) {
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", g_response, &results), nullptr);
    }
    g_variant_unref(options);
}

GVariant* Property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer) {
    return g_variant_new_uint32(1);
}

void Acquired(GDBusConnection* bus, const gchar*, gpointer) {
    static const GDBusInterfaceVTable vtable = {Call, Property, nullptr, {}};
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable, nullptr,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(info);
}

void NameReady(GDBusConnection*, const gchar*, gpointer) {
    std::printf("ready\n");
    std::fflush(stdout);
}

void Lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "cancel") g_response = 1;
    else if (mode == "silent") g_silent = true;
    else if (mode != "refuse") {
        std::fprintf(stderr, "usage: fake_portal refuse|cancel|silent\n");
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, Acquired,
                   NameReady, Lost, loop, nullptr);
    g_main_loop_run(loop);
    return 1;
}
