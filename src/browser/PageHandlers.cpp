/*
 * Carries out the answers every browser window gives its pages. Refused navigations are cancelled
 * and sent home, and error pages follow the options. Script errors are put to the visitor, and
 * saved pages go only into the download folder. DownloadFolder reads the options form when one
 * exists, falls back to the default folder, creates it, and returns empty when the folder resolves
 * to one holding the kiosk's own files. SavePageToDownloadFolder treats that empty result as a
 * failure and shows no dialog.
 */
#include "browser/PageHandlers.h"

#include <filesystem>

#include "browser/AppForms.h"
#include "browser/MainWindowTexts.h"
#include "browser/NavigationPolicy.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "downloads/DownloadFolder.h"
#include "downloads/SafeFileName.h"
#include "kiosk/Timers.h"
#include "options/OptionGlobals.h"
#include "options/frmOptions.h"
#include "popups/BlockCopy.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"

namespace vz {

void ApplyNavigationPolicy(BrowserControl& control, BrowserId id, const std::string& url,
                           const std::string& kioskStartUrl, bool& cancel) {
    // The context is built anew on each call, so the block lists and mode in force at that moment
    // decide.
    NavigationContext ctx;
    ctx.kioskStartUrl = kioskStartUrl;
    ctx.kioskHomeUrl = KioskHomeUrl();
    ctx.blockCopy = &BlockCopy().lists;
    ctx.blockMode = BlockCopy().mode;
    if (JudgeNavigation(url, ctx) == Verdict::Allow) {
        return;
    }
    // Cancel first, then stop whatever the browser is loading before sending it to the home
    // address.
    cancel = true;
    control.Stop(id);
    control.Navigate(id, KioskHomeUrl());
}

void ApplyNavigateErrorOption(long status, bool& cancel) {
    // The value earlier handlers left is handed in, and what NavigateErrorCancel returns replaces
    // it.
    cancel = NavigateErrorCancel(status, Options().navigationErrors, cancel);
}

void AskAboutScriptError(Gtk::Window* owner, long line, long code, const std::string& message,
                         bool& continueRunning) {
    const int answer = winctl::ShowMessageBox(ScriptErrorText(line, code, message), owner,
                                              mb::kYesNo | mb::kIconStop, "Script Error");
    // The box asks "Stop running scripts on this page?": Yes stops them, No lets them run.
    continueRunning = answer != mb::kIdYes;
}

std::string DownloadFolder() {
    std::string folder;
    if (const frmOptions* options = AppForms().options) {
        folder = options->Model().Text("txtDownloadDir");
    }
    if (folder.empty()) {
        folder = DefaultDownloadFolder(Paths().appFolder);
    }
    if (!FolderExists(folder)) {
        CreateFolder(folder);
    }
    // Resolving links and ".." before the comparison keeps a differently spelled path from passing
    // as another folder. A path that cannot be resolved becomes an empty string.
    auto resolved = [](const std::string& path) {
        std::error_code ec;
        const std::filesystem::path r = std::filesystem::weakly_canonical(path, ec);
        return ec ? std::string() : r.string();
    };
    if (!MayReceiveVisitorFiles(resolved(folder), resolved(Paths().appFolder),
                                resolved(Paths().dataFolder))) {
        return {};
    }
    return folder;
}

void SavePageToDownloadFolder(Gtk::Window* owner, BrowserControl& control, BrowserId id) {
    const std::string folder = DownloadFolder();
    if (folder.empty()) {
        winctl::ShowMessageBox(kSavePageFailedText, owner, mb::kOk | mb::kIconExclamation,
                               kSavePageTitle);
        return;
    }
    // The dialog opens in the download folder. An empty result saves nothing and shows no message.
    std::optional<std::string> path = winctl::ShowSaveFileDialog(
        owner, kSavePageTitle, folder, PageFileName(control.DocumentTitle(id), ".mht"), ".mht");
    if (path && !control.SavePage(id, *path)) {
        winctl::ShowMessageBox(kSavePageFailedText, owner, mb::kOk | mb::kIconExclamation,
                               kSavePageTitle);
    }
}

}  // namespace vz
