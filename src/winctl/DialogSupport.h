#pragma once

#include <string>

namespace Gtk {
class Window;
}

namespace vz::winctl {

// A file name as the user reads it: bytes that are not UTF-8 are shown escaped.
std::string DisplayName(const std::string& fileName);

// Puts a dialog above its owner, or, without one, above every window in the middle of the
// screen, as a box owned by the desktop stays in front.
void PlaceDialog(Gtk::Window& dialog, Gtk::Window* owner);

}  // namespace vz::winctl
