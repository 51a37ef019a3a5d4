#include "downloads/DownloadHandlers.h"

#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "core/BuildSettings.h"
#include "core/modMain.h"
#include "downloads/DownloadFolder.h"
#include "downloads/DownloadRules.h"
#include "options/frmOptions.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"

namespace vz {

namespace {

// The options as the options window holds them now; its design values while there is none.
const OptionsModel& CurrentOptions() {
    static const OptionsModel kDefaults = OptionsModel::Defaults();
    const frmOptions* options = AppForms().options;
    return options ? options->Model() : kDefaults;
}

bool DownloadsRefused() {
    return CurrentOptions().Checked("chkAllowFileDownload", -1);
}

bool NotifyWhenDone() {
    return CurrentOptions().CheckValue("chkPromptDlComplete", -1) == 1;
}

bool AskForFileName() {
    return CurrentOptions().SelectedOption("optDownloadFileName") == 1;
}

int Box(const std::string& text, Gtk::Window* owner, int flags) {
    // An empty title stands for the program's own.
    return winctl::ShowMessageBox(text, owner, flags, build::kProductName);
}

}  // namespace

void DecideFileDownload(bool& cancel) {
    cancel = DownloadsRefused();
}

void DecideFileDownloadEx(Gtk::Window* owner, FileDownloadExArgs& args) {
    // The engine's own progress window is never asked for.
    args.sendProgress = false;
    if (DownloadsRefused()) {
        args.cancel = true;
        return;
    }
    args.cancel = false;
    // Created (one level) when missing; empty when it is one of the kiosk's own folders.
    const std::string folder = DownloadFolder();
    if (folder.empty()) {
        args.cancel = true;
        return;
    }
    if (AskForFileName()) {
        std::optional<std::string> path = winctl::ShowSaveFileDialog(
            owner, kSaveFileTitle, folder, UrlDecode(args.fileName), args.extension);
        if (!path) {
            args.cancel = true;
            return;
        }
        args.path = *path;
        return;
    }
    args.path = DownloadTargetPath(folder, args.fileName);
}

void ReportDownloadEnd(Gtk::Window* owner, const std::string& url) {
    if (NotifyWhenDone()) {
        Box(DownloadFinishedText(url), owner, mb::kIconInformation);
    }
}

void ReportDownloadCancelled(Gtk::Window* owner, const std::string& url) {
    if (NotifyWhenDone()) {
        Box(DownloadCancelledText(url), owner, mb::kIconInformation);
    }
}

void ReportDownloadError(const std::string& url, const std::string& error) {
    Box(DownloadErrorText(url, error), nullptr, mb::kYesNo | mb::kIconQuestion);
}

void JudgeDownloadResponse(Gtk::Window* owner, long status, bool& cancel) {
    if (std::optional<std::string> text = ServerErrorText(status)) {
        Box(*text, owner, mb::kYesNo | mb::kIconQuestion);
        cancel = true;
    }
}

}  // namespace vz
