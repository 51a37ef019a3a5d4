/*
 * Implements the administrator login, which either leads on to the configuration or change dialogs
 * or, through Authorize, gives a yes/no answer to another window. Both modes share one password
 * box and one OK handler; authorizing_ decides which path a correct password takes. Authorize
 * shows the dialog modally, hides the change button and runs a nested main loop that the dialog's
 * hide signal ends. OK, Cancel and the close box therefore all end the wait by hiding the dialog.
 */
#include "kiosk/frmLogin.h"

#include <glibmm/main.h>

#include "core/SecureString.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "kiosk/frmChangePassword.h"
#include "kiosk/frmReg.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmLogin";
}  // namespace

frmLogin::frmLogin(frmChangePassword& changePassword, frmReg& configuration)
    : changePassword_(changePassword), configuration_(configuration) {
    set_title("Login");
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_resizable(false);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_keep_above(true);

    lblLabels.set_text_with_mnemonic("_Password:");
    lblLabels.set_mnemonic_widget(txtPassword);
    SetUpPasswordBox(txtPassword);
    txtPassword.set_hexpand(true);
    // Enter in the box logs in, as in any password form.
    txtPassword.set_activates_default(true);
    row_.set_spacing(12);
    row_.pack_start(lblLabels, Gtk::PACK_SHRINK);
    row_.pack_start(txtPassword, Gtk::PACK_EXPAND_WIDGET);

    cmdOK.set_label("Login");
    cmdCancel.set_label("Cancel");
    cmdChange.set_label("Change Password");
    cmdOK.set_can_default(true);
    cmdOK.signal_clicked().connect([this] { cmdOK_Click(); });
    cmdCancel.signal_clicked().connect([this] { cmdCancel_Click(); });
    cmdChange.signal_clicked().connect([this] { cmdChange_Click(); });
    buttons_.set_spacing(6);
    buttons_.set_halign(Gtk::ALIGN_END);
    buttons_.pack_start(cmdOK, Gtk::PACK_SHRINK);
    buttons_.pack_start(cmdCancel, Gtk::PACK_SHRINK);
    buttons_.pack_start(cmdChange, Gtk::PACK_SHRINK);

    layout_.set_spacing(12);
    layout_.set_border_width(12);
    layout_.pack_start(row_, Gtk::PACK_SHRINK);
    layout_.pack_start(buttons_, Gtk::PACK_SHRINK);
    add(layout_);
    layout_.show_all();
    set_default(cmdOK);

    // The close box works as Cancel: the dialog is hidden and kept.
    signal_delete_event().connect([this](GdkEventAny*) {
        cmdCancel_Click();
        return true;
    });
}

void frmLogin::OpenAdministrative(Gtk::Window* owner) {
    FormGuard(kForm, "mnuWBHelpAdmin_Click", [&] {
        // While the factory password is still in force, the change dialog opens in place of the
        // login.
        if (IsDefaultAdminPassword()) {
            changePassword_.Open(owner);
        } else {
            Open(owner);
        }
    });
}

void frmLogin::Open(Gtk::Window* owner) {
    FormGuard(kForm, "Show", [&] {
        if (owner) {
            set_transient_for(*owner);
        }
        winctl::FocusWindow(*this);
    });
}

bool frmLogin::Authorize(Gtk::Window* owner) {
    // Cleared first so that every early or failing path ends in false.
    authorized_ = false;
    FormGuard(kForm, "Authorize", [&] {
        if (get_visible()) {
            // The dialog is already open for the "Administrative" entry; one login at a
            // time.
            winctl::FocusWindow(*this);
            return;
        }
        if (owner) {
            set_transient_for(*owner);
        }
        ClearPasswordBox(txtPassword);
        authorizing_ = true;
        // Changing the password is reached from "Administrative" only.
        cmdChange.hide();
        set_modal(true);
        // The nested loop keeps Authorize from returning until the dialog is hidden; the hide
        // handler holds its own reference to the loop.
        Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
        sigc::connection hidden = signal_hide().connect([loop] { loop->quit(); });
        winctl::FocusWindow(*this);
        txtPassword.grab_focus();
        // A window that is not visible by now would never emit the hide signal that ends the loop,
        // so the loop is only run while it is shown.
        if (get_visible()) {
            loop->run();
        }
        hidden.disconnect();
    });
    // These run after FormGuard whatever path it took, the early return for an already open dialog
    // included, and they put the dialog back into its modeless form.
    authorizing_ = false;
    set_modal(false);
    cmdChange.show();
    // Read and then cleared, so a later login starts from false.
    const bool authorized = authorized_;
    authorized_ = false;
    return authorized;
}

void frmLogin::cmdOK_Click() {
    std::string typed = TakePasswordText(txtPassword);
    WipeOnExit wipe(typed);
    FormGuard(kForm, "cmdOK_Click", [&] {
        if (CheckAdminPassword(typed)) {
            ClearPasswordBox(txtPassword);
            // authorized_ is set before hide(), because hiding is what ends Authorize's loop, and
            // the loop then reads it.
            if (authorizing_) {
                authorized_ = true;
            } else {
                // The configuration window opens above the login's own owner before the login
                // hides.
                configuration_.Open(get_transient_for());
            }
            hide();
            return;
        }
        winctl::ShowMessageBox("Invalid Password, try again!", this, mb::kOk, "Login");
        ClearPasswordBox(txtPassword);
        FocusAndSelectAll(txtPassword);
    });
}

void frmLogin::cmdCancel_Click() {
    FormGuard(kForm, "cmdCancel_Click", [&] {
        ClearPasswordBox(txtPassword);
        hide();
    });
}

void frmLogin::cmdChange_Click() {
    FormGuard(kForm, "cmdChange_Click", [&] {
        // The button is hidden while authorizing, but the public method can still be called, and
        // then it does nothing.
        if (authorizing_) {
            return;
        }
        // The change dialog asks for the old password itself; whatever was typed here
        // has no use any more.
        ClearPasswordBox(txtPassword);
        changePassword_.Open(get_transient_for());
        hide();
    });
}

}  // namespace vz
