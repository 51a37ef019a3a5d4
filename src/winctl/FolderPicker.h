#pragma once

#include <optional>
#include <string>
#include <vector>

#include "downloads/DownloadFolder.h"

namespace Gtk {
class Window;
}

namespace vz::winctl {

// Lets the administrator pick a folder for the kiosk's files (the download folder): a tree
// of the folders below the allowed roots, with OK and Cancel. There is no box to type a
// path into, no other places, and nothing that creates, renames, deletes or opens
// anything. Hidden folders are not shown, and a link that leads outside the roots is not
// followed. Returns the chosen folder (its resolved path), or nothing when the picker was
// cancelled.
//
// The roots are the kiosk user's home folder, the application folder (whose own files are
// the kiosk's, so it can only be gone through, and whose data folder is not shown at all),
// and /media and /run/media where removable media are mounted, when they exist.
std::optional<std::string> ShowFolderPicker(Gtk::Window* owner, const std::string& title);
// The same picker over other roots (rules with paths as given; they are resolved here).
std::optional<std::string> ShowFolderPicker(Gtk::Window* owner, const std::string& title,
                                            const FolderPickerRules& rules);
// The roots above, resolved; roots that do not exist or lie inside another root are left
// out.
FolderPickerRules DefaultFolderPickerRules();

// Widget names inside the picker, for tests.
inline constexpr const char* kFolderPickerTree = "folder-picker-tree";
inline constexpr const char* kFolderPickerOk = "folder-picker-ok";
inline constexpr const char* kFolderPickerCancel = "folder-picker-cancel";
// The column of the tree's model that holds each row's resolved path (a string; empty for
// the placeholder row under a folder that has not been opened yet).
inline constexpr int kFolderPickerPathColumn = 1;

// Test seam. While answers are queued, the picker is not shown: each call records its
// title and takes the next answer (nothing stands for Cancel).
void QueueFolderPickerAnswer(std::optional<std::string> answer);
const std::vector<std::string>& ShownFolderPickers();
// Called by ResetDialogSeams.
void ResetFolderPickerSeam();

}  // namespace vz::winctl
