/*
 * Builds the administrator's password-change dialog, along with the helpers that set up, read,
 * empty and focus password boxes, which the login dialog uses as well. The constructor lays out
 * three masked rows and two buttons, and routes the OK button, Enter in the last box, Cancel and
 * the close box to cmdChange_Click or cmdCancel_Click. cmdChange_Click copies the three boxes into
 * strings that are wiped on exit. It then checks the old password, the match, the length and the
 * stored write in that order, stopping at the first failure. on_show decides on every showing
 * whether the factory-password reminder appears.
 */
#include "kiosk/frmChangePassword.h"

#include <glib.h>

#include "core/SecureString.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

constexpr const char* kForm = "frmChangePassword";
constexpr const char* kTitle = "Change Password";
// Counted in UTF-8 characters, not bytes: "héllo!" is 7 bytes but 6 characters and passes, while
// "abc12" has 5 and is refused.
constexpr long kMinimumLength = 6;

}  // namespace

void SetUpPasswordBox(Gtk::Entry& box) {
    box.set_visibility(false);
    box.set_invisible_char('*');
    // Input methods would see every keystroke in the clear.
    box.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
}

std::string TakePasswordText(Gtk::Entry& box) {
    // The C call hands out the toolkit's own buffer; gtkmm's get_text() would make an
    // extra copy of the password that nobody could wipe.
    const char* text = gtk_entry_get_text(box.gobj());
    // A null buffer from the toolkit becomes an empty string instead of being passed to the
    // std::string constructor.
    return text ? std::string(text) : std::string();
}

void ClearPasswordBox(Gtk::Entry& box) {
    box.set_text("");
}

void FocusAndSelectAll(Gtk::Entry& box) {
    box.grab_focus();
    // An end position of -1 selects up to the end of the text, whatever its length.
    box.select_region(0, -1);
}

frmChangePassword::frmChangePassword() {
    set_title("Administrator Change Password");
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_resizable(false);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_keep_above(true);

    // The factory password is written into the text once, here; on_show only decides whether the
    // label is visible.
    Label1.set_text("Default Password is \"" + FactoryAdminPassword() +
                    "\".  Please change it and do not forget the new password otherwise you "
                    "will not be able to make change anymore without reinstallation.");
    Label1.set_line_wrap(true);
    Label1.set_max_width_chars(50);
    Label1.set_xalign(0);

    struct Row {
        Gtk::Label& label;
        const char* caption;
        Gtk::Entry& box;
    };
    const Row rows[] = {{lblOld_, "Old Password:", txtPasswordOld},
                        {lblNew_, "New Password:", txtPassword},
                        {lblConfirm_, "Confirm New Password:", txtPassword0}};
    // Each row gets its own grid row, with the caption in column 0 and the box in column 1, so the
    // rows run 0 to 2 from top to bottom.
    int top = 0;
    for (const Row& row : rows) {
        row.label.set_text(row.caption);
        row.label.set_xalign(0);
        // Ties the caption to its box for assistive technology.
        row.label.set_mnemonic_widget(row.box);
        SetUpPasswordBox(row.box);
        row.box.set_hexpand(true);
        grid_.attach(row.label, 0, top);
        grid_.attach(row.box, 1, top);
        ++top;
    }
    // Enter in the last box confirms, as in any password form.
    txtPassword0.set_activates_default(true);
    grid_.set_row_spacing(6);
    grid_.set_column_spacing(12);

    cmdChange.set_label("OK");
    cmdCancel.set_label("Cancel");
    cmdChange.set_can_default(true);
    cmdChange.signal_clicked().connect([this] { cmdChange_Click(); });
    cmdCancel.signal_clicked().connect([this] { cmdCancel_Click(); });
    buttons_.set_spacing(6);
    buttons_.set_halign(Gtk::ALIGN_END);
    buttons_.pack_start(cmdChange, Gtk::PACK_SHRINK);
    buttons_.pack_start(cmdCancel, Gtk::PACK_SHRINK);

    layout_.set_spacing(12);
    layout_.set_border_width(12);
    layout_.pack_start(Label1, Gtk::PACK_SHRINK);
    layout_.pack_start(grid_, Gtk::PACK_SHRINK);
    layout_.pack_start(buttons_, Gtk::PACK_SHRINK);
    add(layout_);
    layout_.show_all();
    // Enter in txtPassword0 reaches cmdChange only because the button was marked can-default above
    // and is made the default here.
    set_default(cmdChange);

    // The close box works as Cancel: the dialog is hidden and kept.
    signal_delete_event().connect([this](GdkEventAny*) {
        cmdCancel_Click();
        // Returning true stops the default handler, which would destroy the window.
        return true;
    });
}

void frmChangePassword::Open(Gtk::Window* owner) {
    FormGuard(kForm, "Show", [&] {
        if (owner) {
            // Without an owner, whatever owner an earlier call set stays in place.
            set_transient_for(*owner);
        }
        winctl::FocusWindow(*this);
    });
}

void frmChangePassword::on_show() {
    // show_all in the constructor made Label1 visible. This runs before the base handler on every
    // showing, so the reminder disappears once a changed password has been stored.
    Label1.set_visible(IsDefaultAdminPassword());
    Gtk::Window::on_show();
}

void frmChangePassword::ClearAll() {
    ClearPasswordBox(txtPasswordOld);
    ClearPasswordBox(txtPassword);
    ClearPasswordBox(txtPassword0);
}

void frmChangePassword::cmdChange_Click() {
    std::string oldPassword = TakePasswordText(txtPasswordOld);
    std::string newPassword = TakePasswordText(txtPassword);
    std::string confirmation = TakePasswordText(txtPassword0);
    // These are declared after the strings, so they run before the strings are destroyed. They
    // also cover the early returns inside the lambda, which leave only the lambda.
    WipeOnExit wipeOld(oldPassword);
    WipeOnExit wipeNew(newPassword);
    WipeOnExit wipeConfirmation(confirmation);

    FormGuard(kForm, "cmdChange_Click", [&] {
        if (!CheckAdminPassword(oldPassword)) {
            winctl::ShowMessageBox("Invalid Password, try again!", this, mb::kOk, "Login");
            ClearAll();
            FocusAndSelectAll(txtPasswordOld);
            return;
        }
        if (newPassword != confirmation) {
            winctl::ShowMessageBox("New Password and Confirm Password does not match, try again!",
                                   this, mb::kOk, kTitle);
            // All three boxes are emptied, the correct old password included, so the whole form
            // must be typed again.
            ClearAll();
            // The selection goes to whichever box has the focus; the focus stays put.
            if (auto* box = dynamic_cast<Gtk::Entry*>(get_focus())) {
                box->select_region(0, -1);
            }
            return;
        }
        if (g_utf8_strlen(newPassword.c_str(), static_cast<gssize>(newPassword.size())) <
            kMinimumLength) {
            ClearAll();
            winctl::ShowMessageBox("New Password must be 6 charachators or more, try again", this,
                                   mb::kOk, kTitle);
            return;
        }
        // The dialog says the password has changed only once it is stored; a refused
        // write leaves the old password in force, and the administrator must know that.
        if (!SaveAdminPassword(newPassword)) {
            ClearAll();
            winctl::ShowMessageBox(
                "The password could not be changed: the settings could not be written.", this,
                mb::kOk | mb::kIconStop, kTitle);
            return;
        }
        // The dialog is hidden before the confirmation is shown, so the message box is owned by
        // the dialog's owner. That owner is null when Open was never given one.
        ClearAll();
        hide();
        winctl::ShowMessageBox("Password has been changed!", get_transient_for(), mb::kOk, kTitle);
    });
}

void frmChangePassword::cmdCancel_Click() {
    FormGuard(kForm, "cmdCancel_Click", [&] {
        ClearAll();
        hide();
    });
}

std::vector<std::string> frmChangePassword::LabelTexts() const {
    return {Label1.get_text(), lblOld_.get_text(), lblNew_.get_text(), lblConfirm_.get_text()};
}

}  // namespace vz
