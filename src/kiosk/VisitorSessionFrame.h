#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "browser/VisitorSession.h"

namespace vz {

// The configuration window's "Visitor sessions" section: when a session ends by itself,
// the "End session" button, what the end of a session removes, and when a page that does
// not respond is replaced. The window loads and stores it with its other settings.
class VisitorSessionFrame : public Gtk::Frame {
  public:
    VisitorSessionFrame();

    // Shows the values.
    void Show(const VisitorSessionSettings& values);
    // The values the controls show.
    VisitorSessionSettings Values() const;

    Gtk::SpinButton txtIdleSeconds;
    Gtk::SpinButton txtWarningSeconds;
    Gtk::CheckButton chkEndSessionButton;
    Gtk::CheckButton chkClearWebsiteData;
    Gtk::CheckButton chkClearHistory;
    Gtk::CheckButton chkClearDownloads;
    Gtk::CheckButton chkClearFindKeywords;
    Gtk::SpinButton txtHangSeconds;

  private:
    Gtk::Grid grid_;
    Gtk::Label lblIdle_;
    Gtk::Label lblIdleUnit_;
    Gtk::Label lblWarning_;
    Gtk::Label lblWarningUnit_;
    Gtk::Label lblRemove_;
    Gtk::Label lblHang_;
    Gtk::Label lblHangUnit_;
};

}  // namespace vz
