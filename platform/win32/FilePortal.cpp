// The desktop's file chooser through its portal on the session bus (GDBus), where a desktop offers
// one. The request runs on a private connection and a private main context of ours, never the
// default ones a host's toolkit may own; while it is open our loop keeps our windows painted.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <thread>

#include <gio/gio.h>

#include "platform/win32/CodePage.h"
#include "platform/win32/CommonDialogs.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Window.h"

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooser[] = "org.freedesktop.portal.FileChooser";

struct SRequest {
    bool bReplied = false;   // the method's answer (the request's path, or an error)
    bool bFailed = false;
    std::string handle;
    bool bResponded = false;
    guint32 response = 2;
    std::string uri;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*, GVariant* params,
                gpointer user)
{
    auto* r = static_cast<SRequest*>(user);
    if (!r->handle.empty() && r->handle != path)
        return;
    GVariant* results = nullptr;
    g_variant_get(params, "(u@a{sv})", &r->response, &results);
    if (results) {
        const gchar** uris = nullptr;
        if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris) {
            if (uris[0])
                r->uri = uris[0];
            g_free(uris);
        }
        g_variant_unref(results);
    }
    r->bResponded = true;
}

void OnReply(GObject* source, GAsyncResult* res, gpointer user)
{
    auto* r = static_cast<SRequest*>(user);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
    if (!reply) {
        r->bFailed = true;
        g_error_free(error);
    } else {
        const gchar* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        if (handle)
            r->handle = handle;
        g_variant_unref(reply);
    }
    r->bReplied = true;
}

// The request object's path the portal makes of our unique name and the token.
std::string PredictedHandle(GDBusConnection* c, const std::string& token)
{
    std::string sender = g_dbus_connection_get_unique_name(c) ? g_dbus_connection_get_unique_name(c) : "";
    if (!sender.empty() && sender[0] == ':')
        sender.erase(0, 1);
    for (char& ch : sender)
        if (ch == '.')
            ch = '_';
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

GVariant* Options(const CommonDialogRecord& r, const std::string& token)
{
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&b, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&b, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (r.kind == ECommonDialog::Folder)
        g_variant_builder_add(&b, "{sv}", "directory", g_variant_new_boolean(TRUE));
    const std::vector<SFileFilter> filters = ParseFileFilter(r.filter);
    if (!filters.empty()) {
        GVariantBuilder fb;
        g_variant_builder_init(&fb, G_VARIANT_TYPE("a(sa(us))"));
        for (const SFileFilter& f : filters) {
            GVariantBuilder pb;
            g_variant_builder_init(&pb, G_VARIANT_TYPE("a(us)"));
            for (const CString& p : f.patterns)
                g_variant_builder_add(&pb, "(us)", 0u, AnsiToUtf8(p.str()).c_str());
            g_variant_builder_add(&fb, "(sa(us))", AnsiToUtf8(f.description.str()).c_str(), &pb);
        }
        g_variant_builder_add(&b, "{sv}", "filters", g_variant_builder_end(&fb));
    }
    const std::string folder = AnsiToUtf8(r.initialFolder.str());
    if (!folder.empty())
        g_variant_builder_add(&b, "{sv}", "current_folder", g_variant_new_bytestring(folder.c_str()));
    if (r.kind == ECommonDialog::SaveFile && !r.initialName.IsEmpty())
        g_variant_builder_add(&b, "{sv}", "current_name", g_variant_new_string(AnsiToUtf8(r.initialName.str()).c_str()));
    return g_variant_builder_end(&b);
}

}  // namespace

bool TryPortalFileDialog(const CommonDialogRecord& record, CommonDialogAnswer& answer)
{
    answer = CommonDialogAnswer{false, CString(), 0};
    if (record.kind == ECommonDialog::Colour)
        return false;
    // Only a session bus that is there: GLib would otherwise launch one through the display.
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* pszAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!(pszAddress && *pszAddress) && !(pszRuntime && *pszRuntime && access((std::string(pszRuntime) + "/bus").c_str(), F_OK) == 0))
        return false;
    GMainContext* ctx = g_main_context_new();
    g_main_context_push_thread_default(ctx);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GDBusConnection* c = nullptr;
    if (address)
        c = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    g_free(address);
    if (error)
        g_error_free(error);
    bool bAnswered = false;
    if (c) {
        static unsigned s_serial = 0;
        const std::string token = "qn" + std::to_string(getpid()) + "_" + std::to_string(++s_serial);
        SRequest req;
        req.handle = PredictedHandle(c, token);
        // Subscribed before the call, so that a quick answer is not missed.
        const guint sub = g_dbus_connection_signal_subscribe(c, nullptr, "org.freedesktop.portal.Request", "Response",
                                                             nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse,
                                                             &req, nullptr);
        const HWND hRoot = record.hWndOwner ? GetAncestor(record.hWndOwner, GA_ROOT) : nullptr;
        char parent[32] = "";
        if (const unsigned long xid = hRoot ? X11WindowOf(hRoot) : 0)
            std::snprintf(parent, sizeof parent, "x11:%lx", xid);
        const std::string title = AnsiToUtf8(record.title.str());
        GVariant* params = g_variant_new("(ss@a{sv})", parent, title.c_str(), Options(record, token));
        g_dbus_connection_call(c, kPortalName, kPortalPath, kChooser,
                               record.kind == ECommonDialog::SaveFile ? "SaveFile" : "OpenFile", params,
                               G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnReply, &req);
        // The owner is disabled as under any modal dialog; our windows keep painting meanwhile.
        const bool bOwnerWasEnabled = hRoot && IsWindowEnabled(hRoot);
        if (bOwnerWasEnabled)
            EnableWindow(hRoot, FALSE);
        while (!(req.bReplied && (req.bFailed || req.bResponded))) {
            while (g_main_context_iteration(ctx, FALSE)) {
            }
            if ((req.bReplied && (req.bFailed || req.bResponded)) || g_dbus_connection_is_closed(c))
                break;   // a bus gone away counts as cancelled
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (bOwnerWasEnabled)
            EnableWindow(hRoot, TRUE);
        g_dbus_connection_signal_unsubscribe(c, sub);
        if (!req.bFailed) {
            bAnswered = true;
            const std::string path = req.response == 0 ? PathOfFileUri(req.uri) : std::string();
            if (!path.empty()) {
                answer.bOk = true;
                answer.path = CString(Utf8ToAnsi(path));
            }
        } else {
            OutputDebugString("CommonDialog>no file chooser portal on the session bus\r\n");
        }
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
    }
    while (g_main_context_iteration(ctx, FALSE)) {
    }
    g_main_context_pop_thread_default(ctx);
    g_main_context_unref(ctx);
    return bAnswered;
}
