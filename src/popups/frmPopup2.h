#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <vector>

#include "browser/control/BrowserControl.h"

namespace vz {

// The sandbox window ("Popup"): a browser with page scripts, Java, ActiveX and frames off.
// Blocked popups load in it out of sight; "Open in SandBox" shows it.
class frmPopup2 : public Gtk::Window {
public:
    frmPopup2(BrowserControl& control, Gtk::Widget* controlWidget);
    ~frmPopup2() override;

    void Form_Load();
    void Form_Unload();
    void NavToBlank();
    void ShowOwned(Gtk::Window* owner);

    BrowserControl& Control() { return control_; }
    BrowserId wbUID = 0;

    void kwWB1_BeforeNavigate2(BrowserId id, const std::string& url, bool topLevel, bool& cancel);
    void kwWB1_NavigateError(BrowserId id, const std::string& url, long status, bool& cancel);
    void kwWB1_OnShowScriptError(BrowserId id, long line, long character, long code,
                                 const std::string& message, const std::string& url,
                                 bool& continueRunning);
    void kwWB1_WindowClosing(BrowserId id, bool& cancel);
    void kwWB1_WindowSetHeight(BrowserId id, long height);
    void kwWB1_WindowSetWidth(BrowserId id, long width);
    bool ScriptMayResize() const;

    // What the sandbox's control is given: no 3-D border, flat scroll bars; silent, no
    // scripts, Java, ActiveX, frames or behaviors, images on; the standard context menu.
    static constexpr std::uint32_t kUiFlags = 132;
    static constexpr std::uint32_t kDownloadFlags = 0x40009790;

private:
    BrowserControl& control_;
    Gtk::Widget* controlWidget_;
    Gtk::Box placeholder_;
    std::vector<sigc::connection> connections_;
    GdkWindowState state_ = GdkWindowState(0);
};

}  // namespace vz
