#pragma once

#include <gtkmm/window.h>

#include <string>

#include "browser/control/BrowserControl.h"

namespace vz {

// The answers every browser window gives its pages in the same way, so that no window
// is a way around the rules.

// Refused addresses are cancelled and the browser is sent to the kiosk home address.
void ApplyNavigationPolicy(BrowserControl& control, BrowserId id, const std::string& url,
                           const std::string& kioskStartUrl, bool& cancel);

// Error pages follow "Display Navigation Errors".
void ApplyNavigateErrorOption(long status, bool& cancel);

// Asks whether to stop the page's scripts.
void AskAboutScriptError(Gtk::Window* owner, long line, long code, const std::string& message,
                         bool& continueRunning);

}  // namespace vz
