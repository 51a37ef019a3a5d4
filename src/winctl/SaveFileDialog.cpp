#include "winctl/SaveFileDialog.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>

#include "core/modMain.h"
#include "downloads/DownloadFolder.h"
#include "downloads/SafeFileName.h"
#include "winctl/DialogSupport.h"
#include "winctl/MessageBox.h"

namespace vz::winctl {

namespace fs = std::filesystem;

namespace {

struct Seam {
    std::deque<std::optional<std::string>> answers;
    std::vector<ShownSaveFileDialog> shown;
};

Seam& GetSeam() {
    static Seam seam;
    return seam;
}

// What one press of Save with a text in the name box leads to.
enum class Verdict {
    kNoName,   // nothing usable in the text: the dialog stays open
    kFree,     // no file of that name: save
    kExists,   // a file of that name: ask before replacing it
    kBlocked,  // a folder, link or device of that name: never replaced
};

struct Decision {
    Verdict verdict = Verdict::kNoName;
    std::string name;
    std::string path;
};

Decision Decide(const std::string& folder, const std::string& typed,
                const std::string& defaultExtension) {
    Decision d;
    d.name = SaveDialogFileName(typed, defaultExtension);
    if (d.name.empty()) {
        return d;
    }
    d.path = AddBackslash(folder) + d.name;
    std::error_code ec;
    // symlink_status: a link is judged as itself, never by what it points to.
    const fs::file_status status = fs::symlink_status(d.path, ec);
    if (status.type() == fs::file_type::not_found) {
        d.verdict = Verdict::kFree;
    } else if (!ec && status.type() == fs::file_type::regular) {
        d.verdict = Verdict::kExists;
    } else {
        d.verdict = Verdict::kBlocked;
    }
    return d;
}

// The path to save to when the press of Save may close the dialog with it.
std::optional<std::string> Confirm(Gtk::Window* owner, const std::string& title,
                                   const Decision& d) {
    switch (d.verdict) {
        case Verdict::kFree:
            return d.path;
        case Verdict::kExists:
            if (ShowMessageBox(ReplaceFileQuestion(d.name), owner,
                               mb::kYesNo | mb::kIconExclamation, title) == mb::kIdYes) {
                return d.path;
            }
            return std::nullopt;
        case Verdict::kBlocked:
            ShowMessageBox("\"" + d.name + "\" cannot be replaced. Please choose another name.",
                           owner, mb::kOk | mb::kIconExclamation, title);
            return std::nullopt;
        case Verdict::kNoName:
        default:
            return std::nullopt;
    }
}

// The names of the files already in the folder, sorted as people read them: regular files
// only (no folders to wander into, no links), and no hidden ones, which the visitor cannot
// name anyway.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.' || !it->is_regular_file(typeError) ||
            it->is_symlink(typeError)) {
            continue;
        }
        names.push_back(DisplayName(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return g_utf8_collate(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

class FileColumns : public Gtk::TreeModelColumnRecord {
  public:
    FileColumns() { add(name); }
    Gtk::TreeModelColumn<Glib::ustring> name;
};

std::optional<std::string> RunDialog(Gtk::Window* owner, const std::string& title,
                                     const std::string& folder, const std::string& suggestedName,
                                     const std::string& defaultExtension) {
    Gtk::Dialog dialog(title, true);
    dialog.set_default_size(480, 400);
    PlaceDialog(dialog, owner);

    Gtk::Box* content = dialog.get_content_area();
    content->set_spacing(6);
    content->set_border_width(12);

    Gtk::Label folderLabel("Save in: " + DisplayName(folder));
    folderLabel.set_xalign(0.0f);
    folderLabel.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    content->pack_start(folderLabel, Gtk::PACK_SHRINK);

    FileColumns columns;
    Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(columns);
    for (const std::string& name : FilesIn(folder)) {
        (*store->append())[columns.name] = name;
    }
    Gtk::TreeView files(store);
    files.set_name(kSaveDialogFileList);
    files.set_headers_visible(false);
    // The list only shows names; its type-ahead search box is not needed either.
    files.set_enable_search(false);
    files.append_column("Name", columns.name);
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    scroller.set_vexpand(true);
    scroller.add(files);
    content->pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);

    Gtk::Box nameRow(Gtk::ORIENTATION_HORIZONTAL, 6);
    Gtk::Label nameLabel("File _name:", true);
    Gtk::Entry nameBox;
    nameBox.set_name(kSaveDialogNameBox);
    nameBox.set_activates_default(true);
    nameLabel.set_mnemonic_widget(nameBox);
    nameRow.pack_start(nameLabel, Gtk::PACK_SHRINK);
    nameRow.pack_start(nameBox, Gtk::PACK_EXPAND_WIDGET);
    content->pack_start(nameRow, Gtk::PACK_SHRINK);

    Gtk::Button* cancel = dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    cancel->set_name(kSaveDialogCancelButton);
    Gtk::Button* save = dialog.add_button("_Save", Gtk::RESPONSE_OK);
    save->set_name(kSaveDialogSaveButton);
    dialog.set_default_response(Gtk::RESPONSE_OK);

    // Save is offered only while the box holds a usable name.
    nameBox.signal_changed().connect([&] {
        save->set_sensitive(
            !SaveDialogFileName(nameBox.get_text().raw(), defaultExtension).empty());
    });
    files.signal_row_activated().connect(
        [&](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
            if (Gtk::TreeModel::iterator row = store->get_iter(path)) {
                nameBox.set_text((*row)[columns.name]);
                dialog.response(Gtk::RESPONSE_OK);
            }
        });

    const std::string suggestion = SafeFileName(suggestedName);
    nameBox.set_text(suggestion);
    save->set_sensitive(!SaveDialogFileName(suggestion, defaultExtension).empty());
    // The name box has the focus from the start: a list that took it first would select
    // its first file and put that name over the suggestion.
    nameBox.grab_focus();
    dialog.show_all();
    files.get_selection()->unselect_all();
    files.get_selection()->signal_changed().connect([&] {
        if (Gtk::TreeModel::iterator row = files.get_selection()->get_selected()) {
            nameBox.set_text((*row)[columns.name]);
        }
    });
    // The name without its extension is selected, ready to be typed over.
    const Glib::ustring shown = nameBox.get_text();
    const Glib::ustring::size_type dot = shown.rfind('.');
    nameBox.select_region(0, dot == Glib::ustring::npos ? -1 : static_cast<int>(dot));
    dialog.present();

    while (true) {
        if (dialog.run() != Gtk::RESPONSE_OK) {
            return std::nullopt;
        }
        const Decision d = Decide(folder, nameBox.get_text().raw(), defaultExtension);
        if (std::optional<std::string> path = Confirm(&dialog, title, d)) {
            return path;
        }
        if (d.verdict == Verdict::kNoName) {
            dialog.error_bell();
        }
        nameBox.grab_focus();
    }
}

}  // namespace

std::string ReplaceFileQuestion(const std::string& name) {
    return "A file named \"" + name + "\" already exists. Do you want to replace it?";
}

std::optional<std::string> ShowSaveFileDialog(Gtk::Window* owner, const std::string& title,
                                              const std::string& folder,
                                              const std::string& suggestedName,
                                              const std::string& defaultExtension) {
    Seam& seam = GetSeam();
    if (seam.answers.empty()) {
        return RunDialog(owner, title, folder, suggestedName, defaultExtension);
    }
    seam.shown.push_back({title, folder, suggestedName, defaultExtension});
    while (!seam.answers.empty()) {
        std::optional<std::string> typed = seam.answers.front();
        seam.answers.pop_front();
        if (!typed) {
            return std::nullopt;
        }
        if (std::optional<std::string> path =
                Confirm(owner, title, Decide(folder, *typed, defaultExtension))) {
            return path;
        }
    }
    return std::nullopt;
}

void QueueSaveFileDialogAnswer(std::optional<std::string> typedName) {
    GetSeam().answers.push_back(std::move(typedName));
}

const std::vector<ShownSaveFileDialog>& ShownSaveFileDialogs() {
    return GetSeam().shown;
}

void ResetSaveFileDialogSeam() {
    GetSeam().answers.clear();
    GetSeam().shown.clear();
}

}  // namespace vz::winctl
