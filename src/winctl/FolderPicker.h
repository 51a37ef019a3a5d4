#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vz::winctl {

// Lets the user pick a local folder (the chooser also takes a typed path). Returns the
// chosen folder, or nothing when the picker was cancelled.
std::optional<std::string> ShowFolderPicker(Gtk::Window* owner, const std::string& title);

// Test seam. While answers are queued, the picker is not shown: each call records its
// title and takes the next answer (nothing stands for Cancel).
void QueueFolderPickerAnswer(std::optional<std::string> answer);
const std::vector<std::string>& ShownFolderPickers();
// Called by ResetDialogSeams.
void ResetFolderPickerSeam();

}  // namespace vz::winctl
