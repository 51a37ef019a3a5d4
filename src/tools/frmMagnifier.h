#pragma once

#include <cairomm/surface.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "tools/MagnifierGeometry.h"

namespace vz {

// "Magnifier": an enlarged live copy of the screen round the mouse pointer, taken ten
// times a second while the window is shown and not being moved or resized, at a zoom of
// 2x to 10x. It reads the screen of an X11 display; where the display does not let a
// program read the screen (Wayland), the window says so instead.
class frmMagnifier : public Gtk::Window {
  public:
    frmMagnifier();
    ~frmMagnifier() override;

    void Form_Load();
    void Form_Unload();

    // The main window's command: an open magnifier comes to the top; a hidden one is shown
    // above owner and starts copying.
    void ShowOwned(Gtk::Window* owner);

    void StartTimer();
    void StopTimer();
    bool TimerRunning() const { return timerRunning_; }
    // Places the view and the strip below it, and takes the view's new size.
    void LayoutControls();
    // One tick: the source rectangle round the pointer is copied into the view.
    void CaptureAroundPointer();
    // The exit button and the close box: stop, hide, focus to the main window.
    void cmdExit_Click();
    void comZoom_Click();

    int Zoom() const { return zoom_; }
    const SourceRect& Source() const { return source_; }
    bool CanReadScreen() const { return canReadScreen_; }
    // The view as it would be drawn now, for tests: destination size, ARGB32.
    Cairo::RefPtr<Cairo::ImageSurface> ViewPicture();

    Gtk::DrawingArea Picture2;
    Gtk::Box Picture1{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ComboBoxText comZoom;
    Gtk::Button cmdExit{"Exit"};
    // Shown instead of the view where the screen cannot be read.
    Gtk::Label lblNoScreen;

  private:
    void DrawView(const Cairo::RefPtr<Cairo::Context>& cr);

    bool loaded_ = false;
    bool canReadScreen_ = false;
    int zoom_ = 2;
    int destWidth_ = 0;
    int destHeight_ = 0;
    SourceRect source_;
    bool timerRunning_ = false;
    sigc::connection timer_;
    // Restarts the copying once a move or resize has ended.
    sigc::connection resumeAfterMove_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace vz
