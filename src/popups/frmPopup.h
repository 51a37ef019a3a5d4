#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>

#include <string>

#include "popups/PopupWindowBase.h"

namespace vz {

// The popup window ("PopUp"): shows the popups the new-window policy allows, in its one
// browser, with a small menu and a status line. Closing it blanks and hides it.
class frmPopup : public PopupWindowBase {
  public:
    // controlWidget shows the control (none in window tests).
    frmPopup(BrowserControl& control, Gtk::Widget* controlWidget);
    ~frmPopup() override;

    void Form_Load();
    // Shows the window modeless, owned by the main window.
    void ShowOwned(Gtk::Window* owner);

    Gtk::Label lblStatus;

    // Menu commands, by the names of the design.
    void mnuCommand_Click(const std::string& name);
    void mnuMenuClose_Click();

    // Events of its control that are its own.
    void popWB_NewWindow2(BrowserId id, NewWindowTarget& target, bool& cancel);
    void popWB_StatusTextChange(BrowserId id, const std::string& text);
    void popWB_TitleChange(BrowserId id, const std::string& title);
    void popWB_WindowSetHeight(BrowserId id, long height);
    void popWB_WindowSetWidth(BrowserId id, long width);
    // Downloads, as the main window answers them (no older event, no cancel notice).
    void popWB_FileDownloadEx(BrowserId id, long downloadId, FileDownloadExArgs& args);
    void popWB_OnFileDLEndDownload(BrowserId id, long downloadId, const std::string& url);
    void popWB_OnFileDLDownloadError(BrowserId id, long downloadId, const std::string& url,
                                     const std::string& error);
    void popWB_OnFileDLResponse(BrowserId id, long downloadId, const std::string& url, long status,
                                const std::string& headers, bool& cancel);

  private:
    void BuildMenu();

    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar menuBar_;
};

}  // namespace vz
