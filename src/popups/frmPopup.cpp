#include "popups/frmPopup.h"

#include <gtkmm/menu.h>

#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "options/OptionGlobals.h"
#include "popups/frmPopup2.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmPopup";
}  // namespace

frmPopup::frmPopup(BrowserControl& control, Gtk::Widget* controlWidget)
    : control_(control), controlWidget_(controlWidget) {
    set_title("PopUp");
    set_default_size(640, 480);
    add(layout_);
    // The close box blanks the page and hides the window; the window stays loaded.
    signal_delete_event().connect([this](GdkEventAny*) {
        mnuMenuClose_Click();
        return true;
    });
    signal_window_state_event().connect([this](GdkEventWindowState* event) {
        state_ = event->new_window_state;
        return false;
    });
}

frmPopup::~frmPopup() { Form_Unload(); }

void frmPopup::BuildMenu() {
    auto addMenu = [this](const char* caption) {
        auto* top = Gtk::manage(new Gtk::MenuItem(caption, true));
        auto* menu = Gtk::manage(new Gtk::Menu());
        top->set_submenu(*menu);
        menuBar_.append(*top);
        return menu;
    };
    auto addItem = [this](Gtk::Menu* menu, const char* caption, const std::string& name) {
        auto* item = Gtk::manage(new Gtk::MenuItem(caption, true));
        item->signal_activate().connect([this, name] { mnuCommand_Click(name); });
        menu->append(*item);
    };
    Gtk::Menu* file = addMenu("File");
    addItem(file, "Print Preview", "mnuPrintPreview");
    addItem(file, "Print", "mnuPrint");
    addItem(file, "Save", "mnuSave");
    addItem(file, "View Source", "mnuViewSource");
    addItem(file, "Close", "mnuClose");
    Gtk::Menu* edit = addMenu("Edit");
    addItem(edit, "Select All", "mnuSelectAll");
    addItem(edit, "Copy", "mnuCopy");
    Gtk::Menu* nav = addMenu("Navigate");
    addItem(nav, "Back", "mnuBack");
    addItem(nav, "Forward", "mnuForward");
    addItem(nav, "Stop", "mnuStop");
    auto* close = Gtk::manage(new Gtk::MenuItem("Close", true));
    close->signal_activate().connect([this] { mnuMenuClose_Click(); });
    menuBar_.append(*close);
}

void frmPopup::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        BuildMenu();
        layout_.pack_start(menuBar_, Gtk::PACK_SHRINK);
        Gtk::Widget& view = controlWidget_ ? *controlWidget_ : placeholder_;
        view.set_hexpand(true);
        view.set_vexpand(true);
        layout_.pack_start(view, Gtk::PACK_EXPAND_WIDGET);
        lblStatus.set_text("Ready");
        lblStatus.set_xalign(0.0f);
        lblStatus.set_ellipsize(Pango::ELLIPSIZE_END);
        layout_.pack_end(lblStatus, Gtk::PACK_SHRINK);
        layout_.show_all();

        auto& c = control_;
        auto& k = connections_;
        k.push_back(c.NewWindow2.connect(sigc::mem_fun(*this, &frmPopup::popWB_NewWindow2)));
        k.push_back(
            c.BeforeNavigate2.connect(sigc::mem_fun(*this, &frmPopup::popWB_BeforeNavigate2)));
        k.push_back(c.NavigateError.connect(sigc::mem_fun(*this, &frmPopup::popWB_NavigateError)));
        k.push_back(c.OnShowScriptError.connect(
            sigc::mem_fun(*this, &frmPopup::popWB_OnShowScriptError)));
        k.push_back(
            c.StatusTextChange.connect(sigc::mem_fun(*this, &frmPopup::popWB_StatusTextChange)));
        k.push_back(c.TitleChange.connect(sigc::mem_fun(*this, &frmPopup::popWB_TitleChange)));
        k.push_back(
            c.WindowClosing.connect(sigc::mem_fun(*this, &frmPopup::popWB_WindowClosing)));
        k.push_back(
            c.WindowSetHeight.connect(sigc::mem_fun(*this, &frmPopup::popWB_WindowSetHeight)));
        k.push_back(
            c.WindowSetWidth.connect(sigc::mem_fun(*this, &frmPopup::popWB_WindowSetWidth)));

        const OptionGlobals& o = Options();
        BrowserSettings s;
        s.silent = o.silent;
        s.uiFlags = o.uiFlags;
        s.downloadFlags = o.downloadFlags;
        s.contextMenuMode = 0;
        s.startAddress = "about:blank";
        control_.ApplySettings(s);
        wbUID = control_.AddBrowser();
        if (wbUID < 0) {
            wbUID = 0;
        }
    });
}

void frmPopup::Form_Unload() {
    for (auto& c : connections_) {
        c.disconnect();
    }
    connections_.clear();
}

void frmPopup::NavToBlank() {
    FormGuard(kForm, "NavToBlank", [&] {
        if (control_.BrowserCount() > 0 && wbUID > 0) {
            control_.Navigate(wbUID, "about:blank");
        }
    });
}

void frmPopup::ShowOwned(Gtk::Window* owner) {
    if (owner) {
        set_transient_for(*owner);
    }
    show();
    present();
}

void frmPopup::mnuMenuClose_Click() {
    FormGuard(kForm, "mnuMenuClose_Click", [&] {
        NavToBlank();
        hide();
        if (frmWB* wb = AppForms().wb) {
            wb->present();
        }
    });
}

void frmPopup::mnuCommand_Click(const std::string& name) {
    FormGuard(kForm, (name + "_Click").c_str(), [&] {
        if (name == "mnuClose") {
            mnuMenuClose_Click();
            return;
        }
        if (wbUID <= 0) {
            return;
        }
        if (name == "mnuPrintPreview") {
            control_.PrintPreview(wbUID);
        } else if (name == "mnuPrint") {
            control_.Print(wbUID);
        } else if (name == "mnuSave") {
            control_.SavePage(wbUID);
        } else if (name == "mnuViewSource") {
            // The page's source, shown as text in the same browser.
            const std::string url = control_.LocationURL(wbUID);
            if (auto document = control_.Document(wbUID)) {
                std::string escaped;
                for (char ch : "<html>" + document->innerHTML + "</html>") {
                    switch (ch) {
                        case '<': escaped += "&lt;"; break;
                        case '>': escaped += "&gt;"; break;
                        case '&': escaped += "&amp;"; break;
                        default: escaped += ch;
                    }
                }
                control_.LoadHtml(wbUID, "<html><body><pre>" + escaped + "</pre></body></html>",
                                  url);
            }
        } else if (name == "mnuSelectAll") {
            control_.SelectAll(wbUID);
        } else if (name == "mnuCopy") {
            control_.Copy(wbUID);
        } else if (name == "mnuBack") {
            control_.GoBack(wbUID);
        } else if (name == "mnuForward") {
            control_.GoForward(wbUID);
        } else if (name == "mnuStop") {
            control_.Stop(wbUID);
        }
    });
}

void frmPopup::popWB_NewWindow2(BrowserId, NewWindowTarget& target, bool& cancel) {
    FormGuard(kForm, "popWB_NewWindow2", [&] {
        cancel = false;
        // A popup's own new windows go, unseen, to the sandbox.
        frmPopup2* sandbox = AppForms().sandbox;
        if (sandbox && sandbox->wbUID > 0 && sandbox->Control().BrowserCount() > 0) {
            target = sandbox->Control().BrowserObject(sandbox->wbUID);
        }
    });
}

void frmPopup::popWB_BeforeNavigate2(BrowserId id, const std::string& url, bool, bool& cancel) {
    FormGuard(kForm, "popWB_BeforeNavigate2", [&] {
        const std::string start = AppForms().wb ? AppForms().wb->KioskStartUrl() : std::string();
        ApplyNavigationPolicy(control_, id, url, start, cancel);
    });
}

void frmPopup::popWB_NavigateError(BrowserId, const std::string&, long status, bool& cancel) {
    FormGuard(kForm, "popWB_NavigateError", [&] { ApplyNavigateErrorOption(status, cancel); });
}

void frmPopup::popWB_OnShowScriptError(BrowserId, long line, long, long code,
                                       const std::string& message, const std::string&,
                                       bool& continueRunning) {
    FormGuard(kForm, "popWB_OnShowScriptError",
              [&] { AskAboutScriptError(this, line, code, message, continueRunning); });
}

void frmPopup::popWB_StatusTextChange(BrowserId, const std::string& text) {
    lblStatus.set_text(text);
}

void frmPopup::popWB_TitleChange(BrowserId, const std::string& title) { set_title(title); }

void frmPopup::popWB_WindowClosing(BrowserId, bool& cancel) {
    // window.close() hides the window; the page stays loaded.
    cancel = true;
    hide();
}

bool frmPopup::ScriptMayResize() const {
    return get_visible() &&
           !(state_ & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED |
                       GDK_WINDOW_STATE_FULLSCREEN));
}

void frmPopup::popWB_WindowSetHeight(BrowserId, long height) {
    FormGuard(kForm, "popWB_WindowSetHeight", [&] {
        if (!ScriptMayResize() || height < 0) {
            return;
        }
        // The page gets the height it asked for; the menu and the status line come on top.
        const int extra = menuBar_.get_allocated_height() + lblStatus.get_allocated_height();
        int width = 0;
        int current = 0;
        get_size(width, current);
        resize(width, static_cast<int>(height) + extra);
    });
}

void frmPopup::popWB_WindowSetWidth(BrowserId, long width) {
    FormGuard(kForm, "popWB_WindowSetWidth", [&] {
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
