/*
 * Loads the main window's 16×16 pictures from the image folder; each one falls back to a desktop
 * icon-theme icon when its file is missing or unreadable. The strip image is cut into 16-pixel
 * slices by index.
 */
#include "winctl/ImageLists.h"

#include <gtkmm/icontheme.h>

namespace vz::winctl {

namespace {

constexpr int kSize = 16;

Glib::RefPtr<Gdk::Pixbuf> LoadFile(const std::filesystem::path& file) {
    try {
        std::error_code ec;
        // The error-code overload keeps a missing or unreadable path from throwing; anything but a
        // regular file gives an empty pointer.
        if (std::filesystem::is_regular_file(file, ec)) {
            return Gdk::Pixbuf::create_from_file(file.string());
        }
    } catch (const Glib::Error&) {
        // A broken file counts as a missing one.
    }
    return {};
}

Glib::RefPtr<Gdk::Pixbuf> ThemeIcon(const char* name) {
    try {
        auto theme = Gtk::IconTheme::get_default();
        if (theme) {
            // FORCE_SIZE scales the theme's icon to 16 pixels; an unknown name throws and ends as
            // an empty pointer.
            return theme->load_icon(name, kSize, Gtk::ICON_LOOKUP_FORCE_SIZE);
        }
    } catch (const Glib::Error&) {
    }
    return {};
}

const char* StripThemeName(int index) {
    switch (index) {
        case 0:
            return "go-previous";
        case 1:
            return "go-next";
        case 10:
            return "process-stop";
        case 33:
            return "view-refresh";
        case 35:
            return "go-home";
        default:
            // Every other index falls back to this name.
            return "image-missing";
    }
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> SmallImage(const std::filesystem::path& file, const char* themeName) {
    if (auto image = LoadFile(file)) {
        // Scaled to 16×16, whatever the file's size or aspect.
        return image->scale_simple(kSize, kSize, Gdk::INTERP_BILINEAR);
    }
    return ThemeIcon(themeName);
}

ImageLists::ImageLists(const std::filesystem::path& images) {
    if (auto strip = LoadFile(images / "xpbrowser16.bmp")) {
        // Black is the transparent colour of the strip.
        strip_ = strip->add_alpha(true, 0, 0, 0);
    }
    static const char* const kIconFiles[] = {"xpgobtn.ico", "ie.ico", "fav.ico", "close.ico"};
    static const char* const kIconThemeNames[] = {"go-jump", "web-browser", "starred",
                                                  "window-close"};
    // icons_ always gets four entries, but an entry is empty when neither the file nor the theme
    // yields a picture.
    for (int i = 0; i < 4; ++i) {
        icons_.push_back(SmallImage(images / kIconFiles[i], kIconThemeNames[i]));
    }
}

Glib::RefPtr<Gdk::Pixbuf> ImageLists::Strip(int index) const {
    // Index n is the slice at x = 16·n, so a 576-pixel-wide strip covers indices 0 to 35; indices
    // past the strip's end use the theme icon.
    if (strip_ && (index + 1) * kSize <= strip_->get_width() && strip_->get_height() >= kSize) {
        return Gdk::Pixbuf::create_subpixbuf(strip_, index * kSize, 0, kSize, kSize);
    }
    return ThemeIcon(StripThemeName(index));
}

Glib::RefPtr<Gdk::Pixbuf> ImageLists::Icon(int index) const {
    // Out-of-range indices give an empty pointer.
    return index >= 0 && index < static_cast<int>(icons_.size()) ? icons_[index]
                                                                 : Glib::RefPtr<Gdk::Pixbuf>();
}

}  // namespace vz::winctl
