#include "popups/frmPopup2.h"

#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/modMain.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmPopup2";
}  // namespace

frmPopup2::frmPopup2(BrowserControl& control, Gtk::Widget* controlWidget)
    : control_(control), controlWidget_(controlWidget) {
    set_title("Popup");
    set_default_size(640, 480);
    signal_delete_event().connect([this](GdkEventAny*) {
        FormGuard(kForm, "Form_QueryUnload", [&] {
            NavToBlank();
            hide();
            if (frmWB* wb = AppForms().wb) {
                wb->present();
            }
        });
        return true;
    });
    signal_window_state_event().connect([this](GdkEventWindowState* event) {
        state_ = event->new_window_state;
        return false;
    });
}

frmPopup2::~frmPopup2() { Form_Unload(); }

void frmPopup2::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        Gtk::Widget& view = controlWidget_ ? *controlWidget_ : placeholder_;
        view.set_hexpand(true);
        view.set_vexpand(true);
        add(view);
        view.show();
        auto& c = control_;
        auto& k = connections_;
        k.push_back(
            c.BeforeNavigate2.connect(sigc::mem_fun(*this, &frmPopup2::kwWB1_BeforeNavigate2)));
        k.push_back(
            c.NavigateError.connect(sigc::mem_fun(*this, &frmPopup2::kwWB1_NavigateError)));
        k.push_back(c.OnShowScriptError.connect(
            sigc::mem_fun(*this, &frmPopup2::kwWB1_OnShowScriptError)));
        k.push_back(
            c.WindowClosing.connect(sigc::mem_fun(*this, &frmPopup2::kwWB1_WindowClosing)));
        k.push_back(
            c.WindowSetHeight.connect(sigc::mem_fun(*this, &frmPopup2::kwWB1_WindowSetHeight)));
        k.push_back(
            c.WindowSetWidth.connect(sigc::mem_fun(*this, &frmPopup2::kwWB1_WindowSetWidth)));
        // The sandbox ignores the visitor's options.
        BrowserSettings s;
        s.silent = true;
        s.uiFlags = kUiFlags;
        s.downloadFlags = kDownloadFlags;
        s.contextMenuMode = 1;
        control_.ApplySettings(s);
        wbUID = control_.AddBrowser();
        if (wbUID < 0) {
            wbUID = 0;
        }
    });
}

void frmPopup2::Form_Unload() {
    for (auto& c : connections_) {
        c.disconnect();
    }
    connections_.clear();
}

void frmPopup2::NavToBlank() {
    FormGuard(kForm, "NavToBlank", [&] {
        if (control_.BrowserCount() > 0 && wbUID > 0) {
            control_.Navigate(wbUID, "about:blank");
        }
    });
}

void frmPopup2::ShowOwned(Gtk::Window* owner) {
    if (get_visible()) {
        present();
        return;
    }
    if (owner) {
        set_transient_for(*owner);
    }
    show();
}

void frmPopup2::kwWB1_BeforeNavigate2(BrowserId id, const std::string& url, bool,
                                      bool& cancel) {
    // A sandbox is no way around the address rules either.
    FormGuard(kForm, "kwWB1_BeforeNavigate2", [&] {
        const std::string start = AppForms().wb ? AppForms().wb->KioskStartUrl() : std::string();
        ApplyNavigationPolicy(control_, id, url, start, cancel);
    });
}

void frmPopup2::kwWB1_NavigateError(BrowserId, const std::string&, long status, bool& cancel) {
    FormGuard(kForm, "kwWB1_NavigateError", [&] { ApplyNavigateErrorOption(status, cancel); });
}

void frmPopup2::kwWB1_OnShowScriptError(BrowserId, long line, long, long code,
                                        const std::string& message, const std::string&,
                                        bool& continueRunning) {
    FormGuard(kForm, "kwWB1_OnShowScriptError",
              [&] { AskAboutScriptError(this, line, code, message, continueRunning); });
}

void frmPopup2::kwWB1_WindowClosing(BrowserId, bool& cancel) {
    cancel = true;
    hide();
}

bool frmPopup2::ScriptMayResize() const {
    return get_visible() &&
           !(state_ & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED |
                       GDK_WINDOW_STATE_FULLSCREEN));
}

void frmPopup2::kwWB1_WindowSetHeight(BrowserId, long height) {
    FormGuard(kForm, "kwWB1_WindowSetHeight", [&] {
        if (!ScriptMayResize() || height < 0) {
            return;
        }
        int width = 0;
        int current = 0;
        get_size(width, current);
        resize(width, static_cast<int>(height));
    });
}

void frmPopup2::kwWB1_WindowSetWidth(BrowserId, long width) {
    FormGuard(kForm, "kwWB1_WindowSetWidth", [&] {
        if (!ScriptMayResize() || width < 0) {
            return;
        }
        int current = 0;
        int height = 0;
        get_size(current, height);
        resize(static_cast<int>(width), height);
    });
}

}  // namespace vz
