#include "browser/control/EngineEnvironment.h"

#include <glib.h>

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

}  // namespace vz
