/*
 * Two dialog helpers: one turns a file name into readable text, and one sets where a dialog opens,
 * relative to its owner or to the screen.
 */
#include "winctl/DialogSupport.h"

#include <glib.h>
#include <gtkmm/window.h>

#include <memory>

namespace vz::winctl {

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};

}  // namespace

std::string DisplayName(const std::string& fileName) {
    // GLib allocates the result and the deleter frees it with g_free; a null result gives back the
    // name unchanged.
    std::unique_ptr<gchar, GFreeDeleter> name(g_filename_display_name(fileName.c_str()));
    return name ? name.get() : fileName;
}

void PlaceDialog(Gtk::Window& dialog, Gtk::Window* owner) {
    if (owner) {
        dialog.set_transient_for(*owner);
        dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    } else {
        dialog.set_keep_above(true);
        dialog.set_position(Gtk::WIN_POS_CENTER);
    }
}

}  // namespace vz::winctl
