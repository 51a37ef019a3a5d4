#include "winctl/PopupMenu.h"

#include <gdkmm/seat.h>
#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

namespace vz::winctl {

namespace {

struct EventFree {
    void operator()(GdkEvent* e) const { gdk_event_free(e); }
};

}  // namespace

bool MenuShown(Gtk::Menu& menu) {
    Gtk::Widget* top = menu.get_toplevel();
    return top && top->get_visible() && menu.get_mapped();
}

void PopupMenuAndWait(Gtk::Menu& menu, Gtk::Widget& anchor, const GdkEvent* trigger) {
    std::unique_ptr<GdkEvent, EventFree> current;
    if (!trigger) {
        current.reset(gtk_get_current_event());
        trigger = current.get();
    }
    bool closed = false;
    sigc::connection done = menu.signal_deactivate().connect([&closed] { closed = true; });
    if (trigger && gdk_event_get_window(trigger)) {
        menu.popup_at_pointer(trigger);
    } else if (Glib::RefPtr<Gdk::Window> window = anchor.get_window()) {
        // Opened by the program, not by an event: at the pointer if it is over the
        // anchor's window, else at the window's corner.
        Gdk::Rectangle rect(0, 0, 1, 1);
        if (auto seat = window->get_display()->get_default_seat()) {
            int x = 0;
            int y = 0;
            Gdk::ModifierType mask;
            window->get_device_position(seat->get_pointer(), x, y, mask);
            if (x >= 0 && y >= 0 && x < window->get_width() && y < window->get_height()) {
                rect = Gdk::Rectangle(x, y, 1, 1);
            }
        }
        menu.popup_at_rect(window, rect, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_WEST, nullptr);
    }
    current.reset();
    auto context = Glib::MainContext::get_default();
    while (!closed && MenuShown(menu)) {
        context->iteration(true);
    }
    done.disconnect();
}

}  // namespace vz::winctl
