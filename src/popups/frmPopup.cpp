/*
 * Runs the popup window, a vertical box holding a menu bar, the control's view and a status label.
 * The layout is built in Form_Load, not in the constructor. Form_Load connects the control's
 * signals to the popWB_ handlers and keeps the connections in connections_. It then adds one
 * browser with the visitor's silent, UI and download options, starting on about:blank. Every menu
 * item except the top-level Close goes through mnuCommand_Click by name. New windows that the page
 * opens are sent to the sandbox window's browser when it has one. Closing blanks and hides the
 * window instead of destroying it.
 */
#include "popups/frmPopup.h"

#include <gtkmm/menu.h>

#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "core/TextCodec.h"
#include "core/modMain.h"
#include "downloads/DownloadHandlers.h"
#include "options/OptionGlobals.h"
#include "popups/frmPopup2.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmPopup";
}  // namespace

// The base class is given the form name and "popWB", the prefix of this window's event handlers.
frmPopup::frmPopup(BrowserControl& control, Gtk::Widget* controlWidget)
    : PopupWindowBase(control, controlWidget, kForm, "popWB") {
    set_title("PopUp");
    add(layout_);
    // The close box blanks the page and hides the window; the window stays loaded.
    signal_delete_event().connect([this](GdkEventAny*) {
        mnuMenuClose_Click();
        // Returning true keeps GTK from destroying the window.
        return true;
    });
}

frmPopup::~frmPopup() {
    Form_Unload();
}

void frmPopup::BuildMenu() {
    // Returns the submenu so items can be appended to it; Gtk::manage hands each widget to the
    // container it is added to.
    auto addMenu = [this](const char* caption) {
        auto* top = Gtk::manage(new Gtk::MenuItem(caption, true));
        auto* menu = Gtk::manage(new Gtk::Menu());
        top->set_submenu(*menu);
        menuBar_.append(*top);
        return menu;
    };
    auto addItem = [this](Gtk::Menu* menu, const char* caption, const std::string& name) {
        auto* item = Gtk::manage(new Gtk::MenuItem(caption, true));
        // name is captured by value because the handler outlives this call.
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
    // A top-level Close that acts directly, without a submenu; File > Close reaches the same
    // method through mnuCommand_Click.
    auto* close = Gtk::manage(new Gtk::MenuItem("Close", true));
    close->signal_activate().connect([this] { mnuMenuClose_Click(); });
    menuBar_.append(*close);
}

void frmPopup::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        BuildMenu();
        layout_.pack_start(menuBar_, Gtk::PACK_SHRINK);
        Gtk::Widget& view = ControlView();
        view.set_hexpand(true);
        view.set_vexpand(true);
        layout_.pack_start(view, Gtk::PACK_EXPAND_WIDGET);
        lblStatus.set_text("Ready");
        lblStatus.set_xalign(0.0f);
        lblStatus.set_ellipsize(Pango::ELLIPSIZE_END);
        // pack_end keeps the status line at the bottom, below the view that takes all spare space.
        layout_.pack_end(lblStatus, Gtk::PACK_SHRINK);
        layout_.show_all();

        ConnectPageRules();
        BrowserControl& c = Control();
        auto& k = connections_;
        // The handlers are connected before AddBrowser creates the browser, so the browser's
        // events cannot arrive before the handlers exist.
        k.push_back(c.NewWindow2.connect(sigc::mem_fun(*this, &frmPopup::popWB_NewWindow2)));
        k.push_back(
            c.StatusTextChange.connect(sigc::mem_fun(*this, &frmPopup::popWB_StatusTextChange)));
        k.push_back(c.TitleChange.connect(sigc::mem_fun(*this, &frmPopup::popWB_TitleChange)));
        k.push_back(
            c.WindowSetHeight.connect(sigc::mem_fun(*this, &frmPopup::popWB_WindowSetHeight)));
        k.push_back(
            c.WindowSetWidth.connect(sigc::mem_fun(*this, &frmPopup::popWB_WindowSetWidth)));
        k.push_back(
            c.FileDownloadEx.connect(sigc::mem_fun(*this, &frmPopup::popWB_FileDownloadEx)));
        k.push_back(c.OnFileDLEndDownload.connect(
            sigc::mem_fun(*this, &frmPopup::popWB_OnFileDLEndDownload)));
        k.push_back(c.OnFileDLDownloadError.connect(
            sigc::mem_fun(*this, &frmPopup::popWB_OnFileDLDownloadError)));
        k.push_back(
            c.OnFileDLResponse.connect(sigc::mem_fun(*this, &frmPopup::popWB_OnFileDLResponse)));

        const OptionGlobals& o = Options();
        BrowserSettings s;
        s.silent = o.silent;
        s.uiFlags = o.uiFlags;
        s.downloadFlags = o.downloadFlags;
        s.contextMenuMode = 0;
        s.startAddress = "about:blank";
        AddBrowser(s);
    });
}

void frmPopup::ShowOwned(Gtk::Window* owner) {
    if (owner) {
        set_transient_for(*owner);
    }
    show();
    winctl::FocusWindow(*this);
}

void frmPopup::mnuMenuClose_Click() {
    FormGuard(kForm, "mnuMenuClose_Click", [&] { BlankAndHide(); });
}

void frmPopup::mnuCommand_Click(const std::string& name) {
    // The procedure name is built from the command, so "mnuPrint" is reported as "mnuPrint_Click".
    FormGuard(kForm, (name + "_Click").c_str(), [&] {
        // Close is handled before the browser check, so it works even when no browser has been
        // added.
        if (name == "mnuClose") {
            mnuMenuClose_Click();
            return;
        }
        // Without a browser (wbUID 0 or less), every other command does nothing, and so does an
        // unknown name.
        if (wbUID <= 0) {
            return;
        }
        if (name == "mnuPrintPreview") {
            Control().PrintPreview(wbUID);
        } else if (name == "mnuPrint") {
            Control().Print(wbUID);
        } else if (name == "mnuSave") {
            SavePageToDownloadFolder(this, Control(), wbUID);
        } else if (name == "mnuViewSource") {
            // The page's source, shown as text in the same browser.
            const std::string url = Control().LocationURL(wbUID);
            // When there is no document, nothing is shown. Otherwise the markup is wrapped in html
            // tags, escaped and placed inside pre, so the tags show as text, and it is loaded
            // under the page's own URL.
            if (auto document = Control().Document(wbUID)) {
                const std::string escaped = EscapeHtml("<html>" + document->innerHTML + "</html>");
                Control().LoadHtml(wbUID, "<html><body><pre>" + escaped + "</pre></body></html>",
                                   url);
            }
        } else if (name == "mnuSelectAll") {
            Control().SelectAll(wbUID);
        } else if (name == "mnuCopy") {
            Control().Copy(wbUID);
        } else if (name == "mnuBack") {
            Control().GoBack(wbUID);
        } else if (name == "mnuForward") {
            Control().GoForward(wbUID);
        } else if (name == "mnuStop") {
            Control().Stop(wbUID);
        }
    });
}

void frmPopup::popWB_NewWindow2(BrowserId, NewWindowTarget& target, bool& cancel) {
    FormGuard(kForm, "popWB_NewWindow2", [&] {
        // The new window is never cancelled. The target is replaced only when the sandbox exists
        // and has a browser; otherwise it is left as the control gave it.
        cancel = false;
        // A popup's own new windows go, unseen, to the sandbox.
        frmPopup2* sandbox = SandboxWindow();
        if (sandbox && sandbox->wbUID > 0 && sandbox->Control().BrowserCount() > 0) {
            target = sandbox->Control().BrowserObject(sandbox->wbUID);
        }
    });
}

void frmPopup::popWB_StatusTextChange(BrowserId, const std::string& text) {
    lblStatus.set_text(text);
}

void frmPopup::popWB_TitleChange(BrowserId, const std::string& title) {
    set_title(title);
}

void frmPopup::popWB_WindowSetHeight(BrowserId, long height) {
    FormGuard(kForm, "popWB_WindowSetHeight", [&] {
        // The page gets the height it asked for; the menu and the status line come on top.
        const int extra = menuBar_.get_allocated_height() + lblStatus.get_allocated_height();
        ResizeFromScript(-1, height, extra);
    });
}

void frmPopup::popWB_WindowSetWidth(BrowserId, long width) {
    // No extra is added for the width, as nothing sits beside the view.
    FormGuard(kForm, "popWB_WindowSetWidth", [&] { ResizeFromScript(width, -1, 0); });
}

void frmPopup::popWB_FileDownloadEx(BrowserId, long, FileDownloadExArgs& args) {
    FormGuard(kForm, "popWB_FileDownloadEx", [&] { DecideFileDownloadEx(this, args); });
}

void frmPopup::popWB_OnFileDLEndDownload(BrowserId, long, const std::string& url) {
    FormGuard(kForm, "popWB_OnFileDLEndDownload", [&] { ReportDownloadEnd(this, url); });
}

void frmPopup::popWB_OnFileDLDownloadError(BrowserId, long, const std::string& url,
                                           const std::string& error) {
    FormGuard(kForm, "popWB_OnFileDLDownloadError", [&] { ReportDownloadError(url, error); });
}

void frmPopup::popWB_OnFileDLResponse(BrowserId, long, const std::string&, long status,
                                      const std::string&, bool& cancel) {
    // Only the status decides whether cancel is set; the URL and headers are not used.
    FormGuard(kForm, "popWB_OnFileDLResponse",
              [&] { JudgeDownloadResponse(this, status, cancel); });
}

}  // namespace vz
