#pragma once

namespace vz {

// Removes the environment variables that would open a web or GTK inspector inside the
// kiosk. A visitor must never reach developer tools, whatever the session was started
// with. Runs before GTK and WebKit read their environment.
void ClearDeveloperEnvironment();

// Whether the engine's web-process sandbox can run here: bubblewrap must be installed and
// able to make its namespaces (containers and some kernels forbid them, and then every
// page would crash). Tried once, by running bubblewrap for real.
bool WebSandboxAvailable();

}  // namespace vz
