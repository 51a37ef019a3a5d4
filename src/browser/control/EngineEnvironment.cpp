#include "browser/control/EngineEnvironment.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace vz {

void ClearDeveloperEnvironment() {
    static const char* const kVariables[] = {
        "WEBKIT_INSPECTOR_SERVER",
        "WEBKIT_INSPECTOR_HTTP_SERVER",
        "WEBKIT_INSPECTOR_PIPE",
        "GTK_DEBUG",  // GTK_DEBUG=interactive opens the GTK inspector
        "GOBJECT_DEBUG",
    };
    for (const char* name : kVariables) {
        unsetenv(name);
    }
}

bool WebSandboxAvailable() {
    static const bool available = [] {
        if (g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS")) {
            return false;
        }
        gchar* bwrap = g_find_program_in_path("bwrap");
        if (!bwrap) {
            return false;
        }
        const gchar* argv[] = {bwrap,   "--ro-bind", "/",         "/",    "--unshare-all",
                               "--dev", "/dev",      "/bin/true", nullptr};
        gint status = -1;
        gboolean ran =
            g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                         GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                         nullptr, nullptr, nullptr, nullptr, &status, nullptr);
        g_free(bwrap);
        return ran && g_spawn_check_wait_status(status, nullptr);
    }();
    return available;
}

void ConfineUiProcessPrinting() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) {
        return;
    }
    // Set by the application, these win over the desktop's settings files. The back-end
    // list is read again each time a dialog or a printer search starts. An empty preview
    // command gives GTK nothing to start.
    g_object_set(settings, "gtk-print-backends", kPrintBackends, "gtk-print-preview-command",
                 kPrintPreviewCommand, nullptr);
}

void WithFilePrinterOnly(const std::function<void()>& body) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) {
        g_object_set(settings, "gtk-print-backends", "file", nullptr);
    }
    struct Restore {
        ~Restore() { ConfineUiProcessPrinting(); }
    } restore;
    body();
}

}  // namespace vz
