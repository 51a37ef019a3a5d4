/*
 * Shows a modal text-entry dialog and returns what was typed, or an empty string when the entry is
 * not confirmed. While the process-wide answer queue is non-empty, it replaces the dialog and
 * records each prompt and title.
 */
#include "winctl/InputBox.h"

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <deque>

#include "winctl/DialogSupport.h"

namespace vz::winctl {

namespace {

struct Seam {
    std::deque<std::optional<std::string>> answers;
    std::vector<ShownInputBox> shown;
};

Seam& GetSeam() {
    static Seam seam;
    return seam;
}

}  // namespace

std::string ShowInputBox(const std::string& prompt, Gtk::Window* owner, const std::string& title,
                         const std::string& initialText) {
    Seam& seam = GetSeam();
    if (!seam.answers.empty()) {
        seam.shown.push_back({prompt, title});
        std::optional<std::string> answer = seam.answers.front();
        seam.answers.pop_front();
        // A queued nullopt returns an empty string, just as Cancel does.
        return answer.value_or(std::string());
    }
    Gtk::Dialog dialog(title, true);
    dialog.set_default_size(400, -1);
    PlaceDialog(dialog, owner);
    Gtk::Box* content = dialog.get_content_area();
    content->set_spacing(6);
    content->set_border_width(12);
    Gtk::Label label(prompt);
    label.set_xalign(0.0f);
    label.set_line_wrap(true);
    content->pack_start(label, Gtk::PACK_SHRINK);
    Gtk::Entry text;
    text.set_name(kInputBoxText);
    text.set_text(initialText);
    // Enter in the text box triggers the default OK response.
    text.set_activates_default(true);
    content->pack_start(text, Gtk::PACK_SHRINK);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_OK", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    text.grab_focus();
    dialog.show_all();
    dialog.present();
    // Cancel, closing the box or any other response gives an empty string, which the caller cannot
    // tell apart from an empty OK.
    if (dialog.run() != Gtk::RESPONSE_OK) {
        return {};
    }
    return text.get_text();
}

void QueueInputBoxAnswer(std::optional<std::string> answer) {
    GetSeam().answers.push_back(std::move(answer));
}

const std::vector<ShownInputBox>& ShownInputBoxes() {
    return GetSeam().shown;
}

void ResetInputBoxSeam() {
    GetSeam().answers.clear();
    GetSeam().shown.clear();
}

}  // namespace vz::winctl
