#include "browser/control/EngineEnvironment.h"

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

}  // namespace vz
