#include "browser/PageHandlers.h"

#include "browser/MainWindowTexts.h"
#include "browser/NavigationPolicy.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "options/OptionGlobals.h"
#include "popups/BlockCopy.h"
#include "winctl/MessageBox.h"

namespace vz {

void ApplyNavigationPolicy(BrowserControl& control, BrowserId id, const std::string& url,
                           const std::string& kioskStartUrl, bool& cancel) {
    NavigationContext ctx;
    ctx.kioskStartUrl = kioskStartUrl;
    ctx.kioskHomeUrl = KioskHomeUrl();
    ctx.blockCopy = &BlockCopy().lists;
    ctx.blockMode = BlockCopy().mode;
    if (JudgeNavigation(url, ctx) == Verdict::Allow) {
        return;
    }
    cancel = true;
    control.Stop(id);
    control.Navigate(id, KioskHomeUrl());
}

void ApplyNavigateErrorOption(long status, bool& cancel) {
    cancel = NavigateErrorCancel(status, Options().navigationErrors, cancel);
}

void AskAboutScriptError(Gtk::Window* owner, long line, long code, const std::string& message,
                         bool& continueRunning) {
    const int answer = winctl::ShowMessageBox(ScriptErrorText(line, code, message), owner,
                                              mb::kYesNo | mb::kIconStop, "Script Error");
    if (answer == mb::kIdNo) {
        continueRunning = false;
    }
}

}  // namespace vz
