/*
 * Runs the sandbox popup window, the one that receives the new windows opened by pages in
 * frmPopup. Form_Load builds its layout: a menu bar holding a single Close item above the
 * control's view. It connects only the two resize signals and adds a browser with fixed settings
 * rather than the visitor's options. Both the close box and the menu item go through
 * Form_QueryUnload, which blanks and hides the window. ShowOwned only focuses the window when it
 * is already visible.
 */
#include "popups/frmPopup2.h"

#include "core/modMain.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmPopup2";
}  // namespace

frmPopup2::frmPopup2(BrowserControl& control, Gtk::Widget* controlWidget)
    : PopupWindowBase(control, controlWidget, kForm, "kwWB1") {
    set_title("Popup");
    add(layout_);
    // The close box blanks the page and hides the window; the window stays loaded.
    signal_delete_event().connect([this](GdkEventAny*) {
        // Returning true keeps GTK from destroying the window.
        Form_QueryUnload();
        return true;
    });
}

frmPopup2::~frmPopup2() {
    Form_Unload();
}

void frmPopup2::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        // The menu item and the close box share Form_QueryUnload, so both blank and hide the
        // window.
        mnuClose.signal_activate().connect([this] { Form_QueryUnload(); });
        menuBar_.append(mnuClose);
        layout_.pack_start(menuBar_, Gtk::PACK_SHRINK);
        Gtk::Widget& view = ControlView();
        view.set_hexpand(true);
        view.set_vexpand(true);
        layout_.pack_start(view, Gtk::PACK_EXPAND_WIDGET);
        layout_.show_all();
        ConnectPageRules();
        BrowserControl& c = Control();
        connections_.push_back(
            c.WindowSetHeight.connect(sigc::mem_fun(*this, &frmPopup2::kwWB1_WindowSetHeight)));
        connections_.push_back(
            c.WindowSetWidth.connect(sigc::mem_fun(*this, &frmPopup2::kwWB1_WindowSetWidth)));
        // The sandbox ignores the visitor's options.
        BrowserSettings s;
        // Fixed constants replace Options(), and no start address is set, unlike in frmPopup.
        s.silent = true;
        s.uiFlags = kUiFlags;
        s.downloadFlags = kDownloadFlags;
        s.contextMenuMode = 1;
        AddBrowser(s);
    });
}

void frmPopup2::Form_QueryUnload() {
    FormGuard(kForm, "Form_QueryUnload", [&] { BlankAndHide(); });
}

void frmPopup2::ShowOwned(Gtk::Window* owner) {
    // When the window is already visible, it is only focused, and its transient parent is left as
    // it was.
    if (get_visible()) {
        winctl::FocusWindow(*this);
        return;
    }
    if (owner) {
        set_transient_for(*owner);
    }
    show();
}

// Only the menu bar is added, as this window has no status line; a page asking for 300 with a
// 25-pixel menu gives 300 with an extra 25.
void frmPopup2::kwWB1_WindowSetHeight(BrowserId, long height) {
    // The page gets the height it asked for; the menu comes on top.
    FormGuard(kForm, "kwWB1_WindowSetHeight",
              [&] { ResizeFromScript(-1, height, menuBar_.get_allocated_height()); });
}

void frmPopup2::kwWB1_WindowSetWidth(BrowserId, long width) {
    FormGuard(kForm, "kwWB1_WindowSetWidth", [&] { ResizeFromScript(width, -1, 0); });
}

}  // namespace vz
