#pragma once

#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace vz {

// The page commands of the browser control (Print Preview, Certificate, page properties)
// show modal GTK dialogs of their own. With an observer set, a dialog is not
// run: the observer receives its title and the filled dialog, may read or change it (pick
// a file name, press a page button), and returns the response the dialog is to give
// (a GtkResponseType such as GTK_RESPONSE_CANCEL or GTK_RESPONSE_ACCEPT). Tests use it;
// the program leaves it empty. The print system's own dialogs (Page Setup, Print) are
// not covered.
using EngineDialogObserver = std::function<int(const std::string& title, GtkWidget* dialog)>;
void SetEngineDialogObserver(EngineDialogObserver observer);

// Widget names inside the Print Preview dialog, for code that inspects it.
inline constexpr const char* kPreviewPageLabelName = "preview-page-label";
inline constexpr const char* kPreviewPreviousName = "preview-previous";
inline constexpr const char* kPreviewNextName = "preview-next";
inline constexpr const char* kPreviewPageAreaName = "preview-page";
// Object data on the Print Preview dialog: the path of the temporary PDF shown (a
// NUL-terminated string), removed once the dialog closes.
inline constexpr const char* kPreviewFileKey = "preview-file";

}  // namespace vz
