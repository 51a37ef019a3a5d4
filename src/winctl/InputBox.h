#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vz::winctl {

// A modal box with a prompt, one text box, OK and Cancel. Returns the text on OK and an
// empty text on Cancel (or when the box is closed), as an input box does.
std::string ShowInputBox(const std::string& prompt, Gtk::Window* owner, const std::string& title,
                         const std::string& initialText = "");

// Widget names inside the box, for tests that work it as a visitor would.
inline constexpr const char* kInputBoxText = "input-box-text";

// Test seam. While answers are queued, the box is not shown: each call records what it
// would have shown and takes the next answer (nothing stands for Cancel).
struct ShownInputBox {
    std::string prompt;
    std::string title;
};
void QueueInputBoxAnswer(std::optional<std::string> answer);
const std::vector<ShownInputBox>& ShownInputBoxes();
// Called by ResetDialogSeams.
void ResetInputBoxSeam();

}  // namespace vz::winctl
