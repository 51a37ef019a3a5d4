#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <string>

#include "browser/control/BrowserControl.h"
#include "downloads/HeaderLogText.h"

namespace vz {

// "Request and Response Headers": the headers of everything the main window's browsers
// fetch, logged while the window is open. Opening switches the control's header events
// on, closing switches them off and empties the log; nothing is kept while it is hidden.
// Created with the program and loaded when first shown; closing only hides it.
class frmHeaderView : public Gtk::Window {
  public:
    frmHeaderView();
    ~frmHeaderView() override;

    void Form_Load();
    // Tear-down: the events go off and the log is emptied.
    void Form_Unload();

    // The View menu's command: an open viewer is brought to the front; otherwise the
    // control's header events go on and the viewer is shown above owner.
    void Open(Gtk::Window* owner, BrowserControl& control);
    // The close box and the Close button: events off, log emptied, window hidden.
    void Form_QueryUnload();

    // Appends a log entry while the viewer is visible; otherwise the entry is dropped.
    void AddHeaders(const std::string& text);

    std::string LogText() const { return log_.Text(); }
    const HeaderLog& Log() const { return log_.Log(); }

    Gtk::TextView txtLog;
    // Closes the window from inside: without a window manager there is no close box.
    Gtk::Button cmdClose{"Close"};

  private:
    bool loaded_ = false;
    bool followEnd_ = true;
    BrowserControl* control_ = nullptr;
    HeaderLogText log_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow scroller_;
};

}  // namespace vz
