#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

namespace vz {

class frmChangePassword;
class frmReg;

// The administrator's login, the gate to the kiosk configuration. A single instance lives
// as long as the program and is hidden, not destroyed, when it closes. Modeless.
class frmLogin : public Gtk::Window {
  public:
    // The change dialog and the configuration window are the ones this dialog leads to.
    frmLogin(frmChangePassword& changePassword, frmReg& configuration);

    // The "Administrative" menu entry: the change dialog while the factory password is
    // still in force, the login dialog otherwise. Both modeless, above owner when given.
    void OpenAdministrative(Gtk::Window* owner);
    // Shows the dialog above owner (when given) and brings it to the front.
    void Open(Gtk::Window* owner = nullptr);
    // Asks for the administrator password before a window that changes stored settings
    // opens: the dialog is shown modally and true comes back only after a correct login.
    // Cancel and the close box give false; a wrong password lets the user try again, as
    // at the "Administrative" entry. Nothing else opens from the dialog meanwhile.
    bool Authorize(Gtk::Window* owner);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdChange_Click();

    Gtk::Label lblLabels;
    Gtk::Entry txtPassword;
    Gtk::Button cmdOK;
    Gtk::Button cmdCancel;
    Gtk::Button cmdChange;

  private:
    frmChangePassword& changePassword_;
    // Set while Authorize waits: a correct login then ends the wait instead of opening
    // the configuration window.
    bool authorizing_ = false;
    bool authorized_ = false;
    frmReg& configuration_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL};
};

}  // namespace vz
