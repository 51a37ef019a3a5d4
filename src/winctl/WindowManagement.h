#pragma once

#include "core/WindowPlacement.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace vz::winctl {

// A kiosk often runs in a plain X session with no window manager, and then nobody gives
// the program's windows the keyboard focus, places them or stacks them: a dialog appears
// in the top left corner, over the main window's menu and tool bands, and typing still
// goes to the main window. Installed once at start-up, this does what a window manager
// would, for every top-level window of the program, the toolkit's own dialogs (print,
// page setup) included:
// - a window that appears is placed inside the space below the main window's bands and
//   takes the keyboard focus;
// - a window that goes (hidden or destroyed) while it had the focus hands it to its
//   owner, or to the main window when the owner is gone too;
// - a click into a window gives it the focus, as a click-to-focus window manager does.
// The main window is never raised: it covers the screen and would hide every other
// window, which nobody could bring back without a window manager.
// While a window manager runs, all this is left to it.
void InstallWindowManagement();

// The main window: where the focus goes when no owner can take it, the window the others
// are centred on; bands is the part of it (menu and tool bands) that the others must
// leave in sight. Either may be null; both are forgotten when they are destroyed.
void SetMainWindow(Gtk::Window* window, Gtk::Widget* bands);

// Whether a window manager runs on the display. Anywhere but X11 the compositor is the
// window manager, so the answer is then always yes.
bool WindowManagerRunning();

// Gives the window the keyboard focus as the program's own action: presented to the
// window manager when one runs; otherwise shown if need be, given the X input focus and,
// unless it is the main window, raised.
void FocusWindow(Gtk::Window& window);

// Whether the X input focus is in the window (on it or on a window inside it).
bool HasInputFocus(Gtk::Window& window);

// The space for the program's other windows: the main window's monitor below its bands,
// or, while no main window is shown, the monitor the window is on.
ScreenRect SpaceForWindows(Gtk::Window& window);

// Resizes the window as a page's script asks: never beyond the space for windows, and,
// without a window manager, moved just as far as it takes to stay inside that space.
void ResizeInsideSpace(Gtk::Window& window, int width, int height);

}  // namespace vz::winctl
