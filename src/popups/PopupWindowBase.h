#pragma once

#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "browser/control/BrowserControl.h"

namespace vz {

// What the popup window and the sandbox window share: one browser in their own control,
// blanking, the page rules of the main window, and script resizes of a shown window.
class PopupWindowBase : public Gtk::Window {
  public:
    BrowserControl& Control() { return control_; }
    BrowserId wbUID = 0;

    void NavToBlank();
    void Form_Unload();
    // What closing the window does: the page is blanked, the window hidden and the focus
    // given to the main window. The window itself stays loaded.
    void BlankAndHide();
    // Whether a script may resize the window now: shown, neither minimised nor maximised.
    bool ScriptMayResize() const;

  protected:
    // formName and controlName name the procedures in error reports ("popWB_NavigateError
    // of Form frmPopup").
    PopupWindowBase(BrowserControl& control, Gtk::Widget* controlWidget, const char* formName,
                    const char* controlName);
    std::string Procedure(const char* event) const;

    // Connects the handlers every popup window has: the address rules, error pages, script
    // errors, and window.close() hiding the window.
    void ConnectPageRules();
    // Adds the window's browser with the settings; wbUID is 0 when that fails.
    void AddBrowser(const BrowserSettings& settings);
    // Resizes from a script: the page size plus the extra the window puts around it, never
    // beyond the space the main window leaves for other windows.
    void ResizeFromScript(long width, long height, int extraHeight);
    Gtk::Widget& ControlView();
    const char* FormName() const { return formName_; }

    std::vector<sigc::connection> connections_;

  private:
    bool ApplyScriptResize();

    BrowserControl& control_;
    Gtk::Widget* controlWidget_;
    const char* formName_;
    const char* controlName_;
    std::unique_ptr<Gtk::Widget> placeholder_;
    GdkWindowState state_ = GdkWindowState(0);
    // The size a page's script asked for and the window has not taken yet (-1: keep).
    int scriptWidth_ = -1;
    int scriptHeight_ = -1;
    sigc::connection scriptResize_;
};

}  // namespace vz
