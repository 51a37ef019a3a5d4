#pragma once

#include <gtkmm/box.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include <cstdint>

#include "popups/PopupWindowBase.h"

namespace vz {

// The sandbox window ("Popup"): a browser with page scripts, Java, ActiveX and frames off.
// Blocked popups load in it out of sight; "Open in SandBox" shows it. A "Close" item above
// the page closes it from inside, as its close box does: without a window manager there is
// no close box.
class frmPopup2 : public PopupWindowBase {
  public:
    frmPopup2(BrowserControl& control, Gtk::Widget* controlWidget);
    ~frmPopup2() override;

    void Form_Load();
    void ShowOwned(Gtk::Window* owner);

    // The close box and the "Close" item: blank the page, hide, focus the main window.
    void Form_QueryUnload();

    void kwWB1_WindowSetHeight(BrowserId id, long height);
    void kwWB1_WindowSetWidth(BrowserId id, long width);

    Gtk::MenuItem mnuClose{"Close", true};

    // What the sandbox's control is given: no 3-D border, flat scroll bars; silent, no
    // scripts, Java, ActiveX, frames or behaviors, images on; the standard context menu.
    static constexpr std::uint32_t kUiFlags = 132;
    static constexpr std::uint32_t kDownloadFlags = 0x40009790;

  private:
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar menuBar_;
};

}  // namespace vz
