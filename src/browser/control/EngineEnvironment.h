#pragma once

#include <functional>

namespace vz {

// Removes the environment variables that would open a web or GTK inspector inside the
// kiosk. A visitor must never reach developer tools, whatever the session was started
// with. Runs before GTK and WebKit read their environment.
void ClearDeveloperEnvironment();

// Whether the engine's web-process sandbox can run here: bubblewrap must be installed and
// able to make its namespaces (containers and some kernels forbid them, and then every
// page would crash). Tried once, by running bubblewrap for real.
bool WebSandboxAvailable();
// Starts that trial without waiting for it, so that it runs while the program sets up its
// toolkit; WebSandboxAvailable then only collects the answer. Optional.
void StartWebSandboxProbe();

// Keeps the print dialogs of this process to real printers: GTK's "Print to File" (a file
// chooser over the whole disk) and its lpr back end (a command line the visitor may edit)
// are not loaded, and the external preview program is never started. Needs GTK
// initialised; runs before the first print or page setup dialog.
void ConfineUiProcessPrinting();

// The print back ends this process loads, and the preview command, after
// ConfineUiProcessPrinting.
inline constexpr const char* kPrintBackends = "cups";
inline constexpr const char* kPrintPreviewCommand = "";

// Runs body with GTK's file printer as the only printer of this process, then confines
// printing again. The engine looks up the printer of a print job in this process (and
// only while the job is started), so the kiosk's own print preview, which has the engine
// print into a temporary PDF, needs "Print to File" for exactly that moment. body must not
// show any dialog; the print commands confine printing again before they show theirs.
void WithFilePrinterOnly(const std::function<void()>& body);

}  // namespace vz
