#pragma once

namespace vz {

// Removes the environment variables that would open a web or GTK inspector inside the
// kiosk. A visitor must never reach developer tools, whatever the session was started
// with. Runs before GTK and WebKit read their environment.
void ClearDeveloperEnvironment();

}  // namespace vz
