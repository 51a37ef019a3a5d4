#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vz::winctl {

// The kiosk's own Save dialog: a name box over a read-only list of the files already in
// one folder, with Save and Cancel and nothing else. The visitor cannot reach another
// folder, type a path, or create, rename, delete or open anything. The name is made safe
// (SaveDialogFileName: no separators, no "..", no hidden names, no control characters, at
// most 255 bytes) and gets the default extension when it has none; a name with nothing
// usable left keeps the dialog open. An existing file is replaced only after a Yes in a
// message box; No keeps the dialog open. Returns the full path of the chosen file, or
// nothing when the visitor cancelled.
std::optional<std::string> ShowSaveFileDialog(Gtk::Window* owner, const std::string& title,
                                              const std::string& folder,
                                              const std::string& suggestedName,
                                              const std::string& defaultExtension);

// Widget names inside the dialog, for tests that work it as a visitor would.
inline constexpr const char* kSaveDialogNameBox = "save-dialog-name";
inline constexpr const char* kSaveDialogFileList = "save-dialog-files";
inline constexpr const char* kSaveDialogSaveButton = "save-dialog-save";
inline constexpr const char* kSaveDialogCancelButton = "save-dialog-cancel";

// The question asked before an existing file is replaced.
std::string ReplaceFileQuestion(const std::string& name);

// Test seam. While answers are queued, the dialog is not shown: each call records what it
// would have shown, and each answer stands for one press of Save with that text in the
// name box (nothing stands for Cancel). The text goes through the same rules as in the
// shown dialog; where the dialog would stay open (a name with nothing usable, No to
// replacing a file), the next answer is taken, and an empty queue then means Cancel.
struct ShownSaveFileDialog {
    std::string title;
    std::string folder;
    std::string suggestedName;
    std::string defaultExtension;
};
void QueueSaveFileDialogAnswer(std::optional<std::string> typedName);
const std::vector<ShownSaveFileDialog>& ShownSaveFileDialogs();
// Called by ResetDialogSeams.
void ResetSaveFileDialogSeam();

}  // namespace vz::winctl
