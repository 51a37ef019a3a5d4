#pragma once

#include <gdk/gdk.h>

namespace Gtk {
class Menu;
class Widget;
}  // namespace Gtk

namespace vz::winctl {

// Pops the menu up at the pointer and waits in a nested loop until it closes, as a
// pop-up menu that returns the picked command does: the picked entry's handler has run
// when this returns. The pointer position comes from trigger, or from the event being
// handled, or, when the program itself opens the menu, from the pointer over anchor.
// Returns at once when the menu is shown already or cannot be shown (anchor not on screen,
// or the pointer grabbed by another program).
void PopupMenuAndWait(Gtk::Menu& menu, Gtk::Widget& anchor, const GdkEvent* trigger);

// Whether the menu is on screen.
bool MenuShown(Gtk::Menu& menu);

}  // namespace vz::winctl
