#pragma once

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/window.h>

#include <array>
#include <functional>
#include <vector>

#include "browser/control/BrowserControl.h"
#include "tools/ThumbLayout.h"

namespace vz {

// "Thumbnails": pictures of the open tabs' pages, one column down the left edge of the
// screen, starting with the current tab. The pictures are a snapshot: the main window's
// command paints them again; a click on one selects its tab.
class frmThumbs : public Gtk::Window {
  public:
    frmThumbs();

    void Form_Load();
    void Form_Unload();

    // The main window's command: an open window comes to the front, a hidden one is shown
    // above owner.
    void ShowOwned(Gtk::Window* owner);

    // Chooses the picture size (0 → 120, 1 → 160, 2 → 200) and lays the window out at the
    // screen's top-left corner. The pictures keep their size until the next painting.
    void mnuSize_Click(int index);

    // Paints the pictures of the tabs from the current one on: tabBrowserIds holds the
    // browser id each tab carries, in tab order.
    void CalculateDrawingDimensions(BrowserControl& control, const std::vector<int>& tabBrowserIds,
                                    int currentTab);

    // A click into the pictures selects the tab of the picture under it.
    std::function<void(int tabIndex)> onSelectTab;

    int ThumbSize() const { return ThumbSizeForIndex(sizeIndex_); }
    // The width a size gives the window: a scroll bar, a picture and the margins.
    int LayoutWidth() const { return layoutWidth_; }
    static int ScrollBarWidth();
    // What is painted now (tests read the pixels), and where each picture went.
    Cairo::RefPtr<Cairo::ImageSurface> Painting() const { return painting_; }
    const std::vector<ThumbPlace>& Places() const { return places_; }
    // Picks the tab under a point of the painting surface, as a click does.
    void ClickAt(int x, int y);

    Gtk::DrawingArea picThumbs;
    Gtk::Scrollbar VScroll1{Glib::RefPtr<Gtk::Adjustment>(), Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuItem mnuThumbSize{"Thumbs Size"};
    std::array<Gtk::RadioMenuItem*, 3> mnuSize{};
    // The visible way out when no window manager draws a close box.
    Gtk::MenuItem mnuClose{"Close"};

  private:
    void Paint(int first);

    bool loaded_ = false;
    int sizeIndex_ = 0;
    BrowserControl* control_ = nullptr;
    std::vector<int> tabBrowserIds_;
    std::vector<ThumbPlace> places_;
    int paintedSize_ = 0;
    int layoutWidth_ = 0;  // the size the pictures on show were painted in
    Cairo::RefPtr<Cairo::ImageSurface> painting_;
    bool settingScroll_ = false;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::MenuBar menuBar_;
    Gtk::Menu sizeMenu_;
};

}  // namespace vz
