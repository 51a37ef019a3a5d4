/*
 * Gives the popup and sandbox windows their shared behaviour around one browser in a
 * BrowserControl. The constructor tracks the window state and, when there is no control widget,
 * makes a placeholder. ConnectPageRules sends the control's navigation, error, script-error and
 * close events through FormGuard to the main window's rules and keeps the connections, which
 * Form_Unload drops. Script resize requests are gathered in two fields and applied together once,
 * from an idle callback.
 */
#include "popups/PopupWindowBase.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "winctl/WindowManagement.h"

namespace vz {

PopupWindowBase::PopupWindowBase(BrowserControl& control, Gtk::Widget* controlWidget,
                                 const char* formName, const char* controlName)
    : control_(control),
      controlWidget_(controlWidget),
      formName_(formName),
      controlName_(controlName) {
    set_default_size(640, 480);
    // The latest state is kept so ScriptMayResize can test it directly; returning false lets other
    // handlers see the event.
    signal_window_state_event().connect([this](GdkEventWindowState* event) {
        state_ = event->new_window_state;
        return false;
    });
    // With no control widget, ControlView returns this empty box, so it always has a widget to
    // give.
    if (!controlWidget_) {
        placeholder_ = std::make_unique<Gtk::Box>();
    }
}

std::string PopupWindowBase::Procedure(const char* event) const {
    return std::string(controlName_) + "_" + event;
}

Gtk::Widget& PopupWindowBase::ControlView() {
    return controlWidget_ ? *controlWidget_ : *placeholder_;
}

void PopupWindowBase::ConnectPageRules() {
    auto& c = control_;
    connections_.push_back(
        c.BeforeNavigate2.connect([this](BrowserId id, const std::string& url, bool, bool& cancel) {
            // A popup is no way around the address rules.
            FormGuard(formName_, Procedure("BeforeNavigate2"), [&] {
                // The kiosk start URL comes from the main window; it is empty when that window
                // does not exist.
                const std::string start =
                    AppForms().wb ? AppForms().wb->KioskStartUrl() : std::string();
                ApplyNavigationPolicy(control_, id, url, start, cancel);
            });
        }));
    connections_.push_back(
        c.NavigateError.connect([this](BrowserId, const std::string&, long status, bool& cancel) {
            FormGuard(formName_, Procedure("NavigateError"),
                      [&] { ApplyNavigateErrorOption(status, cancel); });
        }));
    connections_.push_back(c.OnShowScriptError.connect(
        [this](BrowserId, long line, long, long code, const std::string& message,
               const std::string&, bool& continueRunning) {
            FormGuard(formName_, Procedure("OnShowScriptError"),
                      [&] { AskAboutScriptError(this, line, code, message, continueRunning); });
        }));
    // window.close() hides the window; the page stays loaded.
    connections_.push_back(c.WindowClosing.connect([this](BrowserId, bool& cancel) {
        // Cancelling keeps the control from closing its browser, so the window and its page
        // survive and can be shown again.
        cancel = true;
        hide();
    }));
}

void PopupWindowBase::AddBrowser(const BrowserSettings& settings) {
    control_.ApplySettings(settings);
    wbUID = control_.AddBrowser();
    // A negative id from the control becomes 0, which NavToBlank takes as no browser.
    if (wbUID < 0) {
        wbUID = 0;
    }
}

void PopupWindowBase::Form_Unload() {
    for (auto& c : connections_) {
        c.disconnect();
    }
    connections_.clear();
}

void PopupWindowBase::NavToBlank() {
    FormGuard(formName_, "NavToBlank", [&] {
        // Does nothing when the control has no browser or adding one failed.
        if (control_.BrowserCount() > 0 && wbUID > 0) {
            control_.Navigate(wbUID, "about:blank");
        }
    });
}

void PopupWindowBase::BlankAndHide() {
    NavToBlank();
    hide();
    if (frmWB* wb = AppForms().wb) {
        winctl::FocusWindow(*wb);
    }
}

bool PopupWindowBase::ScriptMayResize() const {
    return get_visible() && !(state_ & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED |
                                        GDK_WINDOW_STATE_FULLSCREEN));
}

void PopupWindowBase::ResizeFromScript(long width, long height, int extraHeight) {
    if (!ScriptMayResize()) {
        return;
    }
    // A negative size from a script is ignored; the other dimension stays.
    if (width >= 0) {
        // The request waits in the field; a later request in the same pass overwrites it.
        scriptWidth_ = static_cast<int>(width);
    }
    if (height >= 0) {
        scriptHeight_ = static_cast<int>(height) + extraHeight;
    }
    // A page sets the width and the height one after the other, and the window reports a
    // new size only once the X server has made it: both are applied together, when the
    // page's events are through, so that the second does not undo the first.
    if (!scriptResize_.connected()) {
        // Only one idle callback per batch: it returns false, so it is removed after running and
        // the next request connects a new one.
        scriptResize_ =
            Glib::signal_idle().connect(sigc::mem_fun(*this, &PopupWindowBase::ApplyScriptResize));
    }
}

bool PopupWindowBase::ApplyScriptResize() {
    // Cleared before applying, so any request made while applying starts a new batch. Example:
    // width 800, then height 600 with extraHeight 40, gives one resize to 800 by 640; width alone
    // keeps the current height.
    const int width = scriptWidth_;
    const int height = scriptHeight_;
    scriptWidth_ = -1;
    scriptHeight_ = -1;
    FormGuard(formName_, "Form_Resize", [&] {
        // Checked again because the window may have been hidden, minimised or maximised since the
        // request.
        if (!ScriptMayResize()) {
            return;
        }
        int currentWidth = 0;
        int currentHeight = 0;
        get_size(currentWidth, currentHeight);
        winctl::ResizeInsideSpace(*this, width >= 0 ? width : currentWidth,
                                  height >= 0 ? height : currentHeight);
    });
    return false;
}

}  // namespace vz
