// A desktop portal of the tests' own, for the faults of real ones:
//   fake_portal refuse|cancel|silent|crash|denied|hang
//   fake_portal give FILE          answers with FILE, as it is
//   fake_portal write FROM FILE    copies FROM to FILE, then answers with it
// owns org.freedesktop.portal.Desktop on the session bus and answers every
// Screenshot request: with response 2 (refuse), 1 (cancel), never (silent);
// crash ends the process instead of answering; hang takes the call and then
// blocks its main loop for a minute; denied answers 2 and keeps,
// as GNOME's permission store does, a "no" to screenshots for app id "".
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Answers Screenshot calls on the session bus with one fault or one file, chosen by the command
// line before the main loop starts. Acquired exports the objects once the connection is there,
// NameReady tells a waiting test that the name is owned, and Call then serves the requests. Call
// returns a request handle first and sends the outcome afterwards as a Response signal, and both
// must carry the same object path. Apart from crash, losing the bus name is what ends a running
// portal.
const char kIntrospection[] =
    "<node><interface name='org.freedesktop.portal.Screenshot'>"
    "<method name='Screenshot'><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";
const char kStore[] =
    "<node><interface name='org.freedesktop.impl.portal.PermissionStore'>"
    "<method name='Lookup'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sas}' direction='out'/><arg type='v' direction='out'/></method>"
    "</interface></node>";

std::string g_mode;
std::string g_from, g_file;

void Call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    if (std::strcmp(method, "Screenshot") != 0) return;
    // Leaves the call without a reply; the bus sees the connection close and drops the name.
    if (g_mode == "crash") std::_Exit(1);
    GVariant* options = nullptr;
    const gchar* parent = nullptr;
    // "&s" borrows the string from parameters, while "@a{sv}" hands over a reference that has to
    // be released below.
    g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
    // Stays "t" when the caller gives no handle_token.
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // Skips the colon of the unique bus name, and the dots become underscores since an object path
    // allows none: ":1.42" with token "t" ends in request/1_42/t.
    std::string name = sender + 1;
    for (char& c : name)
        if (c == '.') c = '_';
    const std::string path = std::string("/org/freedesktop/portal/desktop/request/") + name + "/" + token;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    // token points into options, so path has to be built before this.
    g_variant_unref(options);
    if (g_mode == "silent") return;
    if (g_mode == "hang") {
        // Blocks until the queued reply is written, so the caller has its handle before the loop
        // stops.
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_usleep(G_USEC_PER_SEC * 60);  // its main loop stuck, the process alive
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // 2 covers refuse and denied, and also hang once its minute is over; give and write replace it
    // with 0 below.
    guint32 response = g_mode == "cancel" ? 1 : 2;
    if (g_mode == "write") {
        gchar* data = nullptr;
        gsize size = 0;
        if (!g_file_get_contents(g_from.c_str(), &data, &size, nullptr) ||
            !g_file_set_contents(g_file.c_str(), data, static_cast<gssize>(size), nullptr))
            std::fprintf(stderr, "fake_portal: cannot copy %s to %s\n", g_from.c_str(), g_file.c_str());
        g_free(data);
    }
    if (g_mode == "write" || g_mode == "give") {
        response = 0;
        gchar* uri = g_filename_to_uri(g_file.c_str(), nullptr, nullptr);
        g_variant_builder_add(&results, "{sv}", "uri", g_variant_new_string(uri));
        g_free(uri);
    }
    // Sent to the caller alone, on the path returned above. g_variant_new consumes the builder,
    // which is still empty for the refusals.
    g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", response, &results), nullptr);
}

// Gives the same table whatever table and id are asked for.
void Lookup(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
            GDBusMethodInvocation* invocation, gpointer) {
    const gchar* no[] = {"no", nullptr};
    GVariantBuilder table;
    g_variant_builder_init(&table, G_VARIANT_TYPE("a{sas}"));
    // "^as" reads a null-terminated array of C strings, so the table becomes {"": ["no"]}.
    g_variant_builder_add(&table, "{s^as}", "", no);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sas}v)", &table, g_variant_new_byte(0)));
}

GVariant* Property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer) {
    return g_variant_new_uint32(1);
}

// Exports the first interface of xml at path. The vtables are static so that they outlive this
// call, with one slot for each of the two calls in Acquired; a third call needs a larger array.
void Register(GDBusConnection* bus, const char* xml, const char* path, GDBusInterfaceMethodCallFunc call) {
    static GDBusInterfaceVTable vtables[2];
    static int used = 0;
    GDBusInterfaceVTable* vtable = &vtables[used++];
    *vtable = {call, Property, nullptr, {}};
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
    g_dbus_connection_register_object(bus, path, info->interfaces[0], vtable, nullptr, nullptr, nullptr);
    g_dbus_node_info_unref(info);
}

// GDBus runs this before it asks for the portal's name, so the object is there by the time a
// client can find the name.
void Acquired(GDBusConnection* bus, const gchar*, gpointer) {
    Register(bus, kIntrospection, "/org/freedesktop/portal/desktop", Call);
    if (g_mode == "denied") {
        Register(bus, kStore, "/org/freedesktop/impl/portal/PermissionStore", Lookup);
        g_bus_own_name_on_connection(bus, "org.freedesktop.impl.portal.PermissionStore", G_BUS_NAME_OWNER_FLAGS_NONE,
                                     nullptr, nullptr, nullptr, nullptr);
    }
}

// The flush matters when stdout is a pipe: the line would otherwise sit in the buffer while the
// test waits for it.
void NameReady(GDBusConnection*, const gchar*, gpointer) {
    std::printf("ready\n");
    std::fflush(stdout);
}

// Also runs when the name cannot be had at all, for instance because another portal owns it, since
// main asks for no replacement.
void Lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

}  // namespace

int main(int argc, char** argv) {
    g_mode = argc >= 2 ? argv[1] : "";
    const bool plain = argc == 2 && (g_mode == "refuse" || g_mode == "cancel" || g_mode == "silent" ||
                                     g_mode == "crash" || g_mode == "denied" || g_mode == "hang");
    if (argc == 3 && g_mode == "give") g_file = argv[2];
    if (argc == 4 && g_mode == "write") g_from = argv[2], g_file = argv[3];
    if (!plain && g_file.empty()) {
        std::fprintf(stderr,
                     "usage: fake_portal refuse|cancel|silent|crash|denied|hang | give FILE | write FROM FILE\n");
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, Acquired,
                   NameReady, Lost, loop, nullptr);
    g_main_loop_run(loop);
    return 1;
}
