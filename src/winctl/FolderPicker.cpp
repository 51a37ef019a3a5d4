#include "winctl/FolderPicker.h"

#include <gtkmm/filechooserdialog.h>

#include <deque>

namespace vz::winctl {

namespace {

struct Seam {
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> shown;
};

Seam& GetSeam() {
    static Seam seam;
    return seam;
}

}  // namespace

std::optional<std::string> ShowFolderPicker(Gtk::Window* owner, const std::string& title) {
    Seam& seam = GetSeam();
    if (!seam.answers.empty()) {
        seam.shown.push_back(title);
        std::optional<std::string> answer = seam.answers.front();
        seam.answers.pop_front();
        return answer;
    }

    Gtk::FileChooserDialog dialog(title, Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    if (owner) {
        dialog.set_transient_for(*owner);
    }
    dialog.set_modal(true);
    // Downloads are written with ordinary file calls, so only folders on this machine will
    // do; remote locations of the file manager are not offered.
    dialog.set_local_only(true);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_OK", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    if (dialog.run() != Gtk::RESPONSE_OK) {
        return std::nullopt;
    }
    std::string folder = dialog.get_filename();
    if (folder.empty()) {
        return std::nullopt;
    }
    return folder;
}

void QueueFolderPickerAnswer(std::optional<std::string> answer) {
    GetSeam().answers.push_back(std::move(answer));
}

const std::vector<std::string>& ShownFolderPickers() {
    return GetSeam().shown;
}

void ResetFolderPickerSeam() {
    GetSeam().answers.clear();
    GetSeam().shown.clear();
}

}  // namespace vz::winctl
