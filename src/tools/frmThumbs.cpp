/*
 * Builds and runs a tool window that shows page pictures of the browser tabs in one column.
 * Form_Load builds the menus, drawing area and scroll bar once; mnuSize_Click picks the picture
 * size and sizes the window; CalculateDrawingDimensions stores the control and tab ids and calls
 * Paint. Paint draws every picture into the off-screen surface painting_ and records where each
 * one went in places_. The draw handler only copies painting_ to the screen, and a click maps back
 * through places_ and paintedSize_ to a tab index handed to onSelectTab.
 */
#include "tools/frmThumbs.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmThumbs";
}  // namespace

frmThumbs::frmThumbs() {
    set_title("Thumbnails");
    // Returning true stops the default handler, so closing the window only hides it and the same
    // object can be shown again.
    signal_delete_event().connect([this](GdkEventAny*) {
        hide();
        return true;
    });
}

void frmThumbs::Form_Load() {
    // ShowOwned calls Form_Load on every showing; the flag keeps the widgets from being built
    // twice.
    if (loaded_) {
        return;
    }
    FormGuard(kForm, "Form_Load", [&] {
        loaded_ = true;
        Gtk::RadioMenuItem::Group group;
        const char* captions[] = {"120 x 120", "160 x 160", "200 x 200"};
        for (int i = 0; i < 3; ++i) {
            mnuSize[i] = Gtk::make_managed<Gtk::RadioMenuItem>(group, captions[i]);
            // Radio items also activate when they lose the check, hence get_active. mnuSize_Click
            // sets sizeIndex_ before it checks an item, so any activation that causes finds
            // sizeIndex_ == i and does not call back.
            mnuSize[i]->signal_activate().connect([this, i] {
                if (mnuSize[i]->get_active() && sizeIndex_ != i) {
                    mnuSize_Click(i);
                }
            });
            sizeMenu_.append(*mnuSize[i]);
        }
        mnuThumbSize.set_submenu(sizeMenu_);
        // Besides hiding, gives focus back to the browser window when one exists.
        mnuClose.signal_activate().connect([this] {
            hide();
            if (frmWB* wb = AppForms().wb) {
                winctl::FocusWindow(*wb);
            }
        });
        menuBar_.append(mnuThumbSize);
        menuBar_.append(mnuClose);

        picThumbs.set_hexpand(true);
        picThumbs.set_vexpand(true);
        picThumbs.add_events(Gdk::BUTTON_PRESS_MASK);
        picThumbs.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            // White first, so the area is blank before the first painting or after Form_Unload
            // clears painting_.
            cr->set_source_rgb(1, 1, 1);
            cr->paint();
            if (painting_) {
                cr->set_source(painting_, 0, 0);
                cr->paint();
            }
            return true;
        });
        picThumbs.signal_button_press_event().connect([this](GdkEventButton* event) {
            // GDK_BUTTON_PRESS leaves out the extra double- and triple-click events, so one left
            // click selects one tab.
            if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
                ClickAt(static_cast<int>(event->x), static_cast<int>(event->y));
            }
            return true;
        });
        // The scroll bar paints again from the tab it points at.
        VScroll1.get_adjustment()->signal_value_changed().connect([this] {
            // settingScroll_ skips the change CalculateDrawingDimensions makes itself, and
            // control_ is null until the first painting, so nothing is drawn without a browser
            // control.
            if (!settingScroll_ && control_) {
                FormGuard(kForm, "VScroll1_Change",
                          [&] { Paint(static_cast<int>(VScroll1.get_adjustment()->get_value())); });
            }
        });
        // Keeps show_all from showing the scroll bar; only CalculateDrawingDimensions decides
        // whether it shows.
        VScroll1.set_no_show_all(true);
        body_.pack_start(picThumbs, Gtk::PACK_EXPAND_WIDGET);
        body_.pack_start(VScroll1, Gtk::PACK_SHRINK);
        layout_.pack_start(menuBar_, Gtk::PACK_SHRINK);
        layout_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
        add(layout_);
        layout_.show_all();
        // Sets the first size and the window geometry through the same path the menu uses.
        mnuSize_Click(0);
    });
}

void frmThumbs::Form_Unload() {
    IgnoringErrors([&] {
        // With control_ null, the scroll bar handler does nothing until the next
        // CalculateDrawingDimensions; the painting is released as well.
        control_ = nullptr;
        painting_.clear();
        hide();
    });
}

void frmThumbs::ShowOwned(Gtk::Window* owner) {
    FormGuard(kForm, "ShowOwned", [&] {
        Form_Load();
        // A window that is already shown keeps its owner and is only brought to the front.
        if (!get_visible()) {
            if (owner) {
                set_transient_for(*owner);
            }
            show();
        }
        winctl::FocusWindow(*this);
        // The pictures are painted into the surface's real size, which a window that has
        // just appeared gets from the toolkit a moment later.
        const gint64 end = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
        while (picThumbs.get_allocated_height() <= 1 && g_get_monotonic_time() < end) {
            if (!g_main_context_iteration(nullptr, FALSE)) {
                g_usleep(1000);
            }
        }
    });
}

void frmThumbs::mnuSize_Click(int index) {
    FormGuard(kForm, "mnuSize_Click", [&] {
        // Any index outside 0..2 falls back to 0, e.g. 5 or -1 gives index 0.
        sizeIndex_ = index < 0 || index > 2 ? 0 : index;
        if (mnuSize[sizeIndex_] && !mnuSize[sizeIndex_]->get_active()) {
            mnuSize[sizeIndex_]->set_active(true);
        }
        // The primary monitor, else the first one; with no display or monitor the rectangle stays
        // default-constructed.
        Gdk::Rectangle screen;
        Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
        Glib::RefPtr<Gdk::Monitor> monitor;
        if (display) {
            monitor = display->get_primary_monitor();
            if (!monitor && display->get_n_monitors() > 0) {
                monitor = display->get_monitor(0);
            }
        }
        if (monitor) {
            monitor->get_geometry(screen);
        }
        // set_size_request makes this width the minimum while -1 leaves the height free, and
        // resize takes the height from the screen height, at least 1. The pictures are not
        // repainted here.
        const int width = ThumbWindowWidth(ScrollBarWidth(), ThumbSize());
        layoutWidth_ = width;
        move(screen.get_x(), screen.get_y());
        set_size_request(width, -1);
        resize(width, std::max(1, ThumbWindowHeight(screen.get_height())));
    });
}

int frmThumbs::ScrollBarWidth() {
    // A hidden scroll bar asks for no room at all; the window keeps room for one all the
    // same, so the width is that of a shown one.
    Gtk::Scrollbar probe(Glib::RefPtr<Gtk::Adjustment>(), Gtk::ORIENTATION_VERTICAL);
    probe.show();
    int minimum = 0;
    int natural = 0;
    probe.get_preferred_width(minimum, natural);
    return natural;
}

void frmThumbs::CalculateDrawingDimensions(BrowserControl& control,
                                           const std::vector<int>& tabBrowserIds, int currentTab) {
    FormGuard(kForm, "CalculateDrawingDimensions", [&] {
        // The control and ids are kept even for zero tabs; with no tabs nothing else changes and
        // the previous painting stays on screen.
        control_ = &control;
        tabBrowserIds_ = tabBrowserIds;
        const int count = static_cast<int>(tabBrowserIds.size());
        if (count == 0) {
            return;
        }
        const int rows = ThumbRowsThatFit(picThumbs.get_allocated_height(), ThumbSize());
        // The scroll bar shows only when fewer rows fit than there are tabs, e.g. 3 rows for 5
        // tabs.
        VScroll1.set_visible(rows < count);
        if (currentTab < 0) {
            // A negative current tab leaves the scroll position and the painting unchanged.
            return;
        }
        Glib::RefPtr<Gtk::Adjustment> adjustment = VScroll1.get_adjustment();
        settingScroll_ = true;
        // Range 0..count with page size 1, so the value runs 0..count-1: with 5 tabs the bar
        // points at tabs 0 to 4. The flag keeps the value-changed handler from painting as well,
        // so the Paint below draws only once.
        adjustment->configure(currentTab, 0, count, 1, 1, 1);
        settingScroll_ = false;
        Paint(currentTab);
    });
}

void frmThumbs::Paint(int first) {
    // No error guard here; callers run it inside FormGuard. The surface matches the area's
    // allocation, at least 1×1.
    const int size = ThumbSize();
    const int width = std::max(1, picThumbs.get_allocated_width());
    const int height = std::max(1, picThumbs.get_allocated_height());
    painting_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(painting_);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    places_ = ThumbPlaces(tabBrowserIds_, first, size);
    // The size is stored with the places, so a click after a size change is matched against the
    // pictures as they were painted.
    paintedSize_ = size;
    for (const ThumbPlace& place : places_) {
        if (place.y >= height) {
            break;  // below the bottom edge: nothing of it would show
        }
        // A browser that cannot be drawn leaves its place blank.
        std::optional<Picture> picture = IgnoringErrors([&] {
            return control_->DrawPage(static_cast<BrowserId>(place.browserId), size, size);
        });
        if (!picture || picture->width <= 0 || picture->height <= 0) {
            continue;
        }
        // The surface draws straight from the picture's pixel buffer; finish releases it before
        // picture goes out of scope at the end of the iteration.
        auto image = Cairo::ImageSurface::create(picture->pixels.data(), Cairo::FORMAT_ARGB32,
                                                 picture->width, picture->height, picture->stride);
        cr->set_source(image, place.x, place.y);
        cr->paint();
        image->finish();
    }
    picThumbs.queue_draw();
}

void frmThumbs::ClickAt(int x, int y) {
    FormGuard(kForm, "picThumbs_MouseDown", [&] {
        // A negative result means the point lies on no picture; with no handler set, the click is
        // ignored.
        const int tab = ThumbTabAt(places_, paintedSize_, x, y);
        if (tab >= 0 && onSelectTab) {
            onSelectTab(tab);
        }
    });
}

}  // namespace vz
