#pragma once

#include <deque>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vz::winctl {

// Shows a modal message box with the Win32 flag numbers (buttons 0 OK, 1 OK/Cancel,
// 3 Yes/No/Cancel, 4 Yes/No; icons 16, 32, 48, 64) and returns the Win32 id of the
// pressed button (1 OK, 2 Cancel, 6 Yes, 7 No). Without an owner the box belongs to the
// desktop and stays above every window.
int ShowMessageBox(const std::string& text, Gtk::Window* owner, int flags,
                   const std::string& title);

// The open boxes are to end as if closed: called before their windows are hidden from
// outside (the end of a visitor's session). A box that cannot be closed (Yes/No) answers No.
void DismissOpenMessageBoxes();

// Test seam. While answers are queued, boxes are not shown: each call records what
// would have been shown and takes the next answer.
struct ShownMessageBox {
    std::string text;
    int flags = 0;
    std::string title;
};
void QueueMessageBoxAnswer(int answer);
const std::vector<ShownMessageBox>& ShownMessageBoxes();
// Empties the answer queues and records of every dialog in winctl (message boxes, the
// Save dialog, the input box and the folder picker).
void ResetDialogSeams();

// Lets the core (LogAllErrors and friends) show its boxes through ShowMessageBox.
void InstallCoreMessageBox();

}  // namespace vz::winctl
