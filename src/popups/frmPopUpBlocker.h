#pragma once

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <array>
#include <functional>
#include <string>

namespace vz {

// The popup prompt: asks the visitor what to do with a popup of a site in neither list.
// The answer is the tag of the first button: "a", "A", "b", "B", or "" when the prompt was
// closed with its close box.
class frmPopUpBlocker : public Gtk::Dialog {
  public:
    frmPopUpBlocker();

    void cmdResult_Click(int index);
    // Shows the prompt modally, owned by owner, and returns once it is hidden or closed.
    void ShowModal(Gtk::Window* owner);
    const std::string& Tag() const { return tag_; }

    Gtk::Label lblSrc1;
    std::array<Gtk::Button, 4> cmdResult;

    // Test seam: called once the prompt is up, in place of a visitor.
    static std::function<void(frmPopUpBlocker&)>& OnShownForTests();

  private:
    std::string tag_;
};

}  // namespace vz
