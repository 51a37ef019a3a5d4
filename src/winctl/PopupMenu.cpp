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
    // One showing at a time: a second request while the menu is up waits for nothing.
    if (MenuShown(menu)) {
        return;
    }
    std::unique_ptr<GdkEvent, EventFree> current;
    if (!trigger) {
        current.reset(gtk_get_current_event());
        trigger = current.get();
    }
    auto context = Glib::MainContext::get_default();
    if (!(trigger && gdk_event_get_window(trigger))) {
        // Opened by the program, not by an event of the visitor's (a drop menu opens once
        // the drag has ended). What the server still has to say about an earlier grab is
        // taken in first: arriving later, it would end the new menu's grab at once.
        Glib::RefPtr<Gdk::Window> window = anchor.get_window();
        Glib::RefPtr<Gdk::Seat> seat =
            window ? window->get_display()->get_default_seat() : Glib::RefPtr<Gdk::Seat>();
        if (!seat || !seat->get_keyboard()) {
            return;
        }
        window->get_display()->sync();
        while (context->pending()) {
            context->iteration(false);
        }
        // A key press on the anchor's window stands in for the event: it tells the menu
        // where the pointer is and which device to grab, without a button that the menu
        // would wait to see released.
        GdkEvent* stand = gdk_event_new(GDK_KEY_PRESS);
        stand->key.window = static_cast<GdkWindow*>(g_object_ref(window->gobj()));
        stand->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(stand, seat->get_keyboard()->gobj());
        current.reset(stand);
        trigger = stand;
    }
    bool closed = false;
    sigc::connection done = menu.signal_deactivate().connect([&closed] { closed = true; });
    menu.popup_at_pointer(trigger);
    current.reset();
    while (!closed && MenuShown(menu)) {
        context->iteration(true);
    }
    done.disconnect();
}

}  // namespace vz::winctl
