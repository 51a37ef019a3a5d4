#pragma once

#include <cstdint>

#include "popups/PopupWindowBase.h"

namespace vz {

// The sandbox window ("Popup"): a browser with page scripts, Java, ActiveX and frames off.
// Blocked popups load in it out of sight; "Open in SandBox" shows it.
class frmPopup2 : public PopupWindowBase {
  public:
    frmPopup2(BrowserControl& control, Gtk::Widget* controlWidget);
    ~frmPopup2() override;

    void Form_Load();
    void ShowOwned(Gtk::Window* owner);

    void kwWB1_WindowSetHeight(BrowserId id, long height);
    void kwWB1_WindowSetWidth(BrowserId id, long width);

    // What the sandbox's control is given: no 3-D border, flat scroll bars; silent, no
    // scripts, Java, ActiveX, frames or behaviors, images on; the standard context menu.
    static constexpr std::uint32_t kUiFlags = 132;
    static constexpr std::uint32_t kDownloadFlags = 0x40009790;
};

}  // namespace vz
