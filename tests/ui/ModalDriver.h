#pragma once

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

namespace vz::test {

// Drives a modal window from inside its own nested loop: once the window is shown, act
// runs (typing, pressing buttons). A window that never shows fails the test, and one that
// is still open a while after act has run is hidden with a failure, so that a test whose
// checks went wrong fails instead of waiting in the modal loop for ever.
inline void ActWhenShown(Gtk::Window& window, std::function<void()> act, int timeoutMs = 20000) {
    struct State {
        bool acted = false;
        gint64 deadline = 0;
    };
    auto state = std::make_shared<State>();
    state->deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    Glib::signal_timeout().connect(
        [&window, act, state, timeoutMs] {
            if (!state->acted) {
                if (window.get_visible()) {
                    state->acted = true;
                    state->deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
                    act();
                    return window.get_visible();
                }
                if (g_get_monotonic_time() > state->deadline) {
                    ADD_FAILURE() << "window \"" << window.get_title() << "\" was never shown";
                    return false;
                }
                return true;
            }
            if (!window.get_visible()) {
                return false;
            }
            if (g_get_monotonic_time() > state->deadline) {
                ADD_FAILURE() << "window \"" << window.get_title() << "\" stayed open";
                window.hide();
                return false;
            }
            return true;
        },
        10);
}

}  // namespace vz::test

namespace vz::test {

// For the cases where a window must stay closed: should it open, the test fails and the
// window is hidden again, so that its modal loop ends. Disconnect the result when done.
inline sigc::connection FailIfShown(Gtk::Window& window) {
    return Glib::signal_timeout().connect(
        [&window] {
            if (window.get_visible()) {
                ADD_FAILURE() << "window \"" << window.get_title() << "\" was opened";
                window.hide();
            }
            return true;
        },
        10);
}

}  // namespace vz::test
