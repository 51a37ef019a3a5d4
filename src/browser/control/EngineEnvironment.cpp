#include "browser/control/EngineEnvironment.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <sys/wait.h>

#include <cerrno>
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

namespace {

// The bubblewrap trial, started once; pid 0 when it could not start.
struct SandboxProbe {
    bool started = false;
    GPid pid = 0;
};

SandboxProbe& Probe() {
    static SandboxProbe probe;
    return probe;
}

}  // namespace

void StartWebSandboxProbe() {
    SandboxProbe& probe = Probe();
    if (probe.started) {
        return;
    }
    probe.started = true;
    if (g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS")) {
        return;
    }
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (!bwrap) {
        return;
    }
    const gchar* argv[] = {bwrap,   "--ro-bind", "/",         "/",    "--unshare-all",
                           "--dev", "/dev",      "/bin/true", nullptr};
    // Not reaped by GLib: WebSandboxAvailable waits for exactly this child.
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                   G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, &probe.pid, nullptr)) {
        probe.pid = 0;
    }
    g_free(bwrap);
}

bool WebSandboxAvailable() {
    static const bool available = [] {
        StartWebSandboxProbe();
        const GPid pid = Probe().pid;
        if (pid <= 0) {
            return false;
        }
        int status = 0;
        pid_t waited = -1;
        do {
            waited = waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        g_spawn_close_pid(pid);
        return waited == pid && g_spawn_check_wait_status(status, nullptr);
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
