// The main window's answers to the events of its browser control and the windows they
// lead to: options, popups and the questions pages ask.

#include "browser/frmWB.h"

#include "browser/AddressParser.h"
#include "browser/AppForms.h"
#include "browser/MainWindowTexts.h"
#include "browser/PageHandlers.h"
#include "core/BuildSettings.h"
#include "core/modMain.h"
#include "downloads/HeaderLog.h"
#include "kiosk/frmLogin.h"
#include "options/OptionGlobals.h"
#include "options/frmOptions.h"
#include "popups/BlockCopy.h"
#include "popups/NewWindowPolicy.h"
#include "popups/PopupCopy.h"
#include "popups/frmPopUpBlocker.h"
#include "popups/frmPopup.h"
#include "popups/frmPopup2.h"
#include "popups/frmPopupOptions.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
// The form name handed to each FormGuard call in this file.
constexpr const char* kForm = "frmWB";
}  // namespace

// ---- Browser events ------------------------------------------------------------------

void frmWB::pWB_BeforeNavigate2(BrowserId id, const std::string& url, bool, bool& cancel) {
    // The policy runs first because it sets cancel, which the logging step reads: a navigation
    // refused here never appears in the header view.
    FormGuard(kForm, "pWB_BeforeNavigate2", [&] {
        ApplyNavigationPolicy(control_, id, url, kioskStartUrl_, cancel);
        if (!cancel) {
            LogToHeaderView(BeforeNavigateEntry(url));
        }
    });
}

// Completions with topLevel false are ignored. Nothing here runs under FormGuard; instead each
// step is wrapped on its own.
void frmWB::pWB_DocumentComplete(BrowserId id, const std::string& url, bool topLevel) {
    if (!topLevel) {
        return;
    }
    // Each step goes on after a failing one.
    IgnoringErrors([&] { LogToHeaderView(DocumentCompleteEntry(url)); });
    // The header log takes completions from every browser, but the address bar, title, tooltips
    // and focus follow only the one on show.
    if (id != currentBrowserId_) {
        return;
    }
    IgnoringErrors([&] { comUrlAddress_.get_entry()->set_text(DisplayAddress(url)); });
    // The title the engine holds now; asking the page would run a nested loop inside the
    // engine's own event. A title that comes later arrives as a title change.
    IgnoringErrors([&] { set_title(control_.DocumentTitle(id)); });
    IgnoringErrors([&] { UpdateBrowserTabsTooltips(); });
    IgnoringErrors([&] { control_.SetFocus(id); });
}

void frmWB::pWB_NavigateError(BrowserId, const std::string&, long status, bool& cancel) {
    // Only the HTTP status reaches ApplyNavigateErrorOption, which answers through cancel.
    FormGuard(kForm, "pWB_NavigateError", [&] { ApplyNavigateErrorOption(status, cancel); });
}

void frmWB::pWB_TitleChange(BrowserId id, const std::string& title) {
    FormGuard(kForm, "pWB_TitleChange", [&] {
        // A negative index means no tab carries this browser id, and the title is dropped.
        const int index = tabs_.FindByItemData(id);
        if (index < 0) {
            return;
        }
        // The tab caption is cut by Shorten to 35, while the window title takes the full text and
        // only for the selected tab.
        tabs_.SetText(index, Shorten(title, 35));
        if (index == tabs_.Selection()) {
            set_title(title);
        }
    });
}

void frmWB::pWB_WindowClosing(BrowserId, bool& cancel) {
    // A page script never closes a tab.
    cancel = true;
}

void frmWB::pWB_StatusTextChange(BrowserId id, const std::string& text) {
    if (id == currentBrowserId_) {
        // Part 3 of the status bar shows this text; text from other browsers is discarded.
        status_.SetPartText(3, text);
    }
}

void frmWB::pWB_ProgressChange(BrowserId id, long progress, long maximum) {
    if (id != currentBrowserId_) {
        return;
    }
    // When ProgressPercent yields no value the bar keeps whatever it showed.
    if (auto percent = ProgressPercent(progress, maximum)) {
        status_.SetProgress(*percent);
    }
}

void frmWB::pWB_CommandStateChange(BrowserId id, long command, bool enable) {
    FormGuard(kForm, "pWB_CommandStateChange", [&] {
        // Only commands 1 and 2 are handled: 2 drives toolbar button 1000 and canGoBack_, 1 drives
        // button 1001 and canGoForward_.
        if (command != 1 && command != 2) {
            return;
        }
        if (id == currentBrowserId_) {
            if (Gtk::ToolButton* b = ToolbarButton(command == 2 ? 1000 : 1001)) {
                b->set_sensitive(enable);
            }
        }
        // Lists are indexed by id − 1, so ids below 1 have no slot; browser 3 writes index 2. The
        // state is recorded for every browser, not just the current one.
        if (id < 1) {
            return;
        }
        // Runs before the write so that the lists are sized for this id.
        ResizeNavLists(id);
        (command == 2 ? canGoBack_ : canGoForward_)[static_cast<std::size_t>(id - 1)] = enable;
    });
}

void frmWB::pWB_DownloadBegin(BrowserId id) {
    if (id == currentBrowserId_) {
        status_.ShowProgress(true);
    }
}

void frmWB::pWB_DownloadComplete(BrowserId id) {
    if (id == currentBrowserId_) {
        // Progress is reset to 0 before hiding the bar, so the next download starts from an empty
        // bar.
        status_.SetProgress(0);
        status_.ShowProgress(false);
    }
}

void frmWB::pWB_SetSecureLockIcon(BrowserId id, long level) {
    if (id == currentBrowserId_) {
        status_.SetPartText(2, SecurityLevelText(level));
    }
}

void frmWB::pWB_DocHostShowMessage(BrowserId, const std::string&, const std::string&, long,
                                   long& result) {
    // With HTML messages turned off result becomes 0; otherwise result is left as the engine
    // passed it.
    if (!Options().htmlMessages) {
        result = 0;
    }
}

void frmWB::pWB_OnShowScriptError(BrowserId, long line, long, long code, const std::string& message,
                                  const std::string&, bool& continueRunning) {
    // Line, code and message go to AskAboutScriptError, which answers through continueRunning.
    FormGuard(kForm, "pWB_OnShowScriptError",
              [&] { AskAboutScriptError(this, line, code, message, continueRunning); });
}

void frmWB::pWB_OnHTTPSecurityProblem(BrowserId, long problem, long& result) {
    FormGuard(kForm, "pWB_OnHTTPSecurityProblem", [&] {
        // Quiet problems get result 0 with no question; for the rest a yes answer sets 0 and a no
        // leaves result as passed.
        if (IsQuietSecurityProblem(problem)) {
            result = 0;
            return;
        }
        if (ShowBox(SecurityProblemText(problem), mb::kYesNo | mb::kIconStop, "") == mb::kIdYes) {
            result = 0;
        }
    });
}

void frmWB::mnuOptions_Click() {
    FormGuard(kForm, "mnuOptions_Click", [&] {
        frmOptions* dialog = AppForms().options;
        // The login check comes last, so nobody is asked to log in when the dialog or a current
        // browser is missing.
        if (!dialog || currentBrowserId_ < 1 || !AdministratorAllows()) {
            return;
        }
        dialog->ShowModal(this);
        // On the result tag "0" three option groups are copied into the control and the current
        // browser is refreshed with 3; any other tag only brings it forward and gives it focus.
        if (dialog->ResultTag() == "0") {
            // Current settings are read first so every field not copied from Options keeps its
            // value.
            BrowserSettings s = control_.Settings();
            s.uiFlags = Options().uiFlags;
            s.downloadFlags = Options().downloadFlags;
            s.contextMenuMode = Options().contextMenuMode;
            control_.ApplySettings(s);
            control_.Refresh2(currentBrowserId_, 3);
        } else {
            control_.BringToFront(currentBrowserId_);
            control_.SetFocus(currentBrowserId_);
        }
    });
}

bool frmWB::AdministratorAllows() {
    // The options and the site lists are the kiosk's configuration: the URL block test
    // reads the same list files. Without the login window nobody can be asked, so nothing
    // opens.
    frmLogin* login = LoginWindow();
    return login && login->Authorize(this);
}

void frmWB::mnuPopupOptions_Click() {
    FormGuard(kForm, "mnuPopupOptions_Click", [&] {
        frmPopupOptions* editor = AppForms().popupOptions;
        // The administrator is asked only once the editor is known to exist.
        if (editor && AdministratorAllows()) {
            editor->ShowModal(this);
        }
    });
}

void frmWB::DecideNewWindow(const std::string& siteKey, NewWindowTarget& target, bool& cancel) {
    // cancel starts false; target changes only when the chosen window has a browser with wbUID
    // above 0.
    cancel = false;
    // Each window is created when a new window first goes to it.
    auto toPopup = [&] {
        frmPopup* popup = PopupWindow();
        if (!popup) {
            return;
        }
        popup->ShowOwned(this);
        if (popup->wbUID > 0 && popup->Control().BrowserCount() > 0) {
            target = popup->Control().BrowserObject(popup->wbUID);
        }
    };
    auto toSandbox = [&] {
        frmPopup2* sandbox = SandboxWindow();
        if (sandbox && sandbox->wbUID > 0 && sandbox->Control().BrowserCount() > 0) {
            target = sandbox->Control().BrowserObject(sandbox->wbUID);
        }
    };
    // Action 0 aims target at the sandbox before judging; action 2 skips list classification and
    // judges the site as Unknown.
    const int action = PopupCopy().popupAction;
    if (action == 0) {
        toSandbox();
    }
    NewWindowOutcome outcome =
        JudgeNewWindow(action, action == 2 ? PopupSiteClass::Unknown
                                           : ClassifyPopupSite(PopupCopy().lists, siteKey));
    if (outcome == NewWindowOutcome::Ask) {
        frmPopUpBlocker* prompt = AppForms().popUpBlocker;
        // Without a prompt window an Ask outcome cancels the new window.
        if (!prompt) {
            cancel = true;
            return;
        }
        prompt->lblSrc1.set_text(PopupPromptText(siteKey));
        prompt->ShowModal(this);
        // The verdict read from the prompt's tag may cancel, add the site to one list (allowed
        // wins if both are set) and save the lists at once, then replaces the Ask outcome.
        const PromptVerdict verdict = JudgePromptAnswer(prompt->Tag());
        if (verdict.cancel) {
            cancel = true;
            return;
        }
        if (verdict.addToAllowed || verdict.addToDisallowed) {
            (verdict.addToAllowed ? PopupCopy().lists.allowed : PopupCopy().lists.disallowed)
                .push_back(siteKey);
            SavePopupLists(Paths());
        }
        outcome = verdict.outcome;
    }
    // Every outcome but ShowPopup sends the window to the sandbox.
    if (outcome == NewWindowOutcome::ShowPopup) {
        toPopup();
    } else {
        toSandbox();
    }
}

void frmWB::pWB_NewWindow2(BrowserId id, NewWindowTarget& target, bool& cancel) {
    FormGuard(kForm, "pWB_NewWindow2", [&] {
        cancel = false;
        // The opener's domain, taken from its address: the opener's page is waiting for
        // the answer, so asking it for document.domain could not be answered in time.
        const std::string url = control_.LocationURL(id);
        // An opener with no address gives an empty key.
        const std::string key = url.empty() ? std::string() : ParseAddress(url).host;
        DecideNewWindow(key, target, cancel);
    });
}

void frmWB::pWB_NewWindow3(BrowserId, NewWindowTarget& target, bool& cancel, std::uint32_t,
                           const std::string& openerUrl, const std::string& url) {
    FormGuard(kForm, "pWB_NewWindow3", [&] {
        cancel = false;
        // NewWindow3SiteKey builds the key from the new address and the opener's.
        DecideNewWindow(NewWindow3SiteKey(url, openerUrl), target, cancel);
    });
}

int frmWB::ShowBox(const std::string& text, int flags, const std::string& title) {
    // An empty title falls back to build::kProductName; the box's answer is returned for
    // comparison with values such as mb::kIdYes.
    return winctl::ShowMessageBox(text, this, flags, title.empty() ? build::kProductName : title);
}

}  // namespace vz
