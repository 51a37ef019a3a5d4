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

// Asks whether to stop the page's scripts: Yes stops them (continueRunning false), No lets
// them run.
void AskAboutScriptError(Gtk::Window* owner, long line, long code, const std::string& message,
                         bool& continueRunning);

// The folder that receives downloads and saved pages: the options' download folder (its
// default while the options name none). A missing folder is created, one level only, as
// downloads do; a failure is not reported here. Empty when the folder is one that holds
// the kiosk's own files (MayReceiveVisitorFiles): nothing of a visitor's goes there.
std::string DownloadFolder();

// File > Save: the kiosk's own Save dialog asks for a name in the download folder,
// suggesting the page title with ".mht", and the control writes the page there. A visitor
// names a file nowhere else.
void SavePageToDownloadFolder(Gtk::Window* owner, BrowserControl& control, BrowserId id);
inline constexpr const char* kSavePageTitle = "Save Web Page";
inline constexpr const char* kSavePageFailedText = "The page could not be saved.";

}  // namespace vz
