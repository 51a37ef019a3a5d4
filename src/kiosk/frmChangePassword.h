#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace vz {

// ---- Password boxes, shared by the login and the change dialogs -----------------------------
// A box that never shows what is typed: every character appears as '*'.
void SetUpPasswordBox(Gtk::Entry& box);
// The box's text as our own single copy, taken straight from the toolkit's buffer; the
// caller wipes it (WipeString) once it has been used.
std::string TakePasswordText(Gtk::Entry& box);
// Empties the box. The toolkit keeps copies of its own (its entry buffer, input methods),
// which are outside the program's reach; emptying the box is all that can be done there.
void ClearPasswordBox(Gtk::Entry& box);
// Puts the focus into the box and selects its whole text, as Home then Shift+End would.
void FocusAndSelectAll(Gtk::Entry& box);

// The administrator's password change. A single instance lives as long as the program and
// is hidden, not destroyed, when it closes. Modeless: the browser stays usable meanwhile.
class frmChangePassword : public Gtk::Window {
  public:
    frmChangePassword();

    // Shows the dialog above owner (when given) and brings it to the front.
    void Open(Gtk::Window* owner = nullptr);

    void cmdChange_Click();
    void cmdCancel_Click();

    // The fixed texts of the dialog's labels, top to bottom.
    std::vector<std::string> LabelTexts() const;

    Gtk::Entry txtPasswordOld;
    Gtk::Entry txtPassword;
    Gtk::Entry txtPassword0;
    Gtk::Button cmdChange;
    Gtk::Button cmdCancel;
    // The reminder of the factory password, shown only while it is still in force.
    Gtk::Label Label1;

  protected:
    // Every showing checks afresh whether the factory password is still in force.
    void on_show() override;

  private:
    void ClearAll();

    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Grid grid_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label lblOld_;
    Gtk::Label lblNew_;
    Gtk::Label lblConfirm_;
};

}  // namespace vz
