#pragma once

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <glib.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/WindowPlacement.h"

namespace vz::test {

// Lets events flow until done() holds or the time is up; returns done(). The X server and
// the toolkit answer a little later under load, so every wait polls with a generous limit.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const gint64 end = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > end) {
            return false;
        }
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(2000);
        }
    }
    return true;
}

inline void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

// Types, presses keys or moves and clicks the pointer through the X server's test
// extension, as a keyboard and a mouse would; false when xdotool failed.
inline bool Xdotool(const std::string& args) {
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Where a shown window is on the screen.
inline ScreenRect RectOf(Gtk::Window& window) {
    ScreenRect r;
    window.get_window()->get_origin(r.x, r.y);
    r.width = window.get_window()->get_width();
    r.height = window.get_window()->get_height();
    return r;
}

// The (only) monitor of the test display.
inline ScreenRect MonitorRect() {
    Gdk::Rectangle area;
    Gdk::Display::get_default()->get_monitor(0)->get_geometry(area);
    return {area.get_x(), area.get_y(), area.get_width(), area.get_height()};
}

}  // namespace vz::test
