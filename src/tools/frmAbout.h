#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>

namespace vz {

// The about box: the product's picture, title, version and description, and the credits
// from "credits.txt" in the application folder. Made when opened and dropped when closed.
class frmAbout : public Gtk::Window {
  public:
    explicit frmAbout(std::filesystem::path appFolder);

    void Form_Load();
    // OK and the close box: the box goes; onUnload lets its owner drop it.
    void cmdOK_Click();
    std::function<void()> onUnload;

    Gtk::DrawingArea picIcon;
    Gtk::Label lblTitle;
    Gtk::Label lblVersion;
    Gtk::Label lblDescription;
    Gtk::TextView Text1;
    Gtk::Button cmdOK{"OK"};

  private:
    std::filesystem::path appFolder_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow scroller_;
};

}  // namespace vz
