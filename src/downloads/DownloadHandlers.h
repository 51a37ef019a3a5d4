#pragma once

#include <string>

#include "browser/control/BrowserControl.h"

namespace Gtk {
class Window;
}

namespace vz {

// The answers the main window and the popup window give their controls' download events.
// Both behave alike; each passes itself as the owner of the boxes and the Save dialog.
// Every decision reads the options window at the moment of the event, so a change of the
// options applies to the next download.

// The older event: cancel follows "Do not allow file download".
void DecideFileDownload(bool& cancel);

// The file event: refused by "Do not allow file download"; otherwise the file goes into
// the download folder, under the name the visitor gives in the kiosk's own Save dialog
// ("Ask for file name before saving") or under the suggested name made safe. A download
// folder that may not receive visitors' files (the kiosk's own folders) refuses it.
void DecideFileDownloadEx(Gtk::Window* owner, FileDownloadExArgs& args);

// The end, cancel, error and server-response events.
void ReportDownloadEnd(Gtk::Window* owner, const std::string& url);
void ReportDownloadCancelled(Gtk::Window* owner, const std::string& url);
void ReportDownloadError(const std::string& url, const std::string& error);
void JudgeDownloadResponse(Gtk::Window* owner, long status, bool& cancel);

// The Save dialog's title.
inline constexpr const char* kSaveFileTitle = "Save File";

}  // namespace vz
