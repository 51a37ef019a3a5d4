#pragma once

#include <gdkmm/pixbuf.h>

#include <filesystem>
#include <vector>

namespace vz::winctl {

// The two 16×16 image lists of the main window. The strip list comes from
// "xpbrowser16.bmp" (black is transparent) in the image folder, the icon list from "xpgobtn.ico",
// "ie.ico", "fav.ico" and "close.ico". Where a file is missing, the matching icon of the
// desktop's icon theme stands in, so that a fresh installation shows pictures too.
// A 16×16 picture from a file; where the file is missing or broken, the icon of that name
// from the desktop's icon theme.
Glib::RefPtr<Gdk::Pixbuf> SmallImage(const std::filesystem::path& file, const char* themeName);

class ImageLists {
  public:
    // folder: the image folder (DataPaths::imageFolder).
    explicit ImageLists(const std::filesystem::path& folder);

    // Strip images by index (Back 0, Forward 1, Stop 10, Refresh 33, Home 35).
    Glib::RefPtr<Gdk::Pixbuf> Strip(int index) const;
    // Icons: 0 Go, 1 browser, 2 favorite, 3 close.
    Glib::RefPtr<Gdk::Pixbuf> Icon(int index) const;

    bool StripFromFile() const { return strip_.get() != nullptr; }

  private:
    Glib::RefPtr<Gdk::Pixbuf> strip_;
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons_;
};

}  // namespace vz::winctl
