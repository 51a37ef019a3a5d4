#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <vector>

#include "browser/control/BrowserControl.h"

namespace vz {

// The popup window ("PopUp"): shows the popups the new-window policy allows, in its one
// browser, with a small menu and a status line. Closing it blanks and hides it.
class frmPopup : public Gtk::Window {
public:
    // controlWidget shows the control (none in window tests).
    frmPopup(BrowserControl& control, Gtk::Widget* controlWidget);
    ~frmPopup() override;

    void Form_Load();
    void Form_Unload();
    void NavToBlank();
    // Shows the window modeless, owned by the main window.
    void ShowOwned(Gtk::Window* owner);

    BrowserControl& Control() { return control_; }
    BrowserId wbUID = 0;
    Gtk::Label lblStatus;

    // Menu commands, by the names of the design.
    void mnuCommand_Click(const std::string& name);
    void mnuMenuClose_Click();

    // Events of its control.
    void popWB_NewWindow2(BrowserId id, NewWindowTarget& target, bool& cancel);
    void popWB_BeforeNavigate2(BrowserId id, const std::string& url, bool topLevel, bool& cancel);
    void popWB_NavigateError(BrowserId id, const std::string& url, long status, bool& cancel);
    void popWB_OnShowScriptError(BrowserId id, long line, long character, long code,
                                 const std::string& message, const std::string& url,
                                 bool& continueRunning);
    void popWB_StatusTextChange(BrowserId id, const std::string& text);
    void popWB_TitleChange(BrowserId id, const std::string& title);
    void popWB_WindowClosing(BrowserId id, bool& cancel);
    void popWB_WindowSetHeight(BrowserId id, long height);
    void popWB_WindowSetWidth(BrowserId id, long width);

    // Whether a script may resize the window now: shown, neither minimised nor maximised.
    bool ScriptMayResize() const;

private:
    void BuildMenu();

    BrowserControl& control_;
    Gtk::Widget* controlWidget_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar menuBar_;
    Gtk::Box placeholder_;
    std::vector<sigc::connection> connections_;
    GdkWindowState state_ = GdkWindowState(0);
};

}  // namespace vz
