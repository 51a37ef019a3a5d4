/*
 * Runs the magnifier window. A chain of one-shot timeouts reads the pointer position, places the
 * source rectangle round it and queues a redraw, and the draw handler copies that part of the root
 * window and stretches it into the view. The source rectangle's size follows the view's size and
 * the zoom and is recomputed when either changes; its position is renewed at each tick. Copying
 * runs only while the window is visible and the display lets programs read the screen, and it
 * pauses while the window is moved or resized. Form_Load builds the window once, and ShowOwned
 * calls it before showing.
 */
#include "tools/frmMagnifier.h"

#include <gdk/gdk.h>
#include <gdkmm/display.h>
#include <gdkmm/seat.h>
#include <cstring>

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

constexpr const char* kForm = "frmMagnifier";
// A move or resize counts as ended when the window has kept still this long.
constexpr int kMoveSettleMs = 250;

bool DisplayLetsProgramsReadTheScreen() {
    // Asked by the display's type name: the X11 header's macros clash with the program's
    // names, and only an X11 display hands out its root window's pixels.
    GdkDisplay* display = gdk_display_get_default();
    // No default display counts as unable to read the screen.
    return display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkX11Display") == 0;
}

}  // namespace

frmMagnifier::frmMagnifier() {
    set_title("Magnifier");
    signal_delete_event().connect([this](GdkEventAny*) {
        cmdExit_Click();
        // Returning true keeps the window from being destroyed: the close box only hides it.
        return true;
    });
}

frmMagnifier::~frmMagnifier() {
    Form_Unload();
}

void frmMagnifier::Form_Load() {
    // The guard matters because the body connects signals and appends zoom items, and a second run
    // would double both.
    if (loaded_) {
        return;
    }
    FormGuard(kForm, "Form_Load", [&] {
        loaded_ = true;
        canReadScreen_ = DisplayLetsProgramsReadTheScreen();
        zoom_ = 2;
        // Nine items, 2x to 10x, in order.
        for (int zoom = 2; zoom <= 10; ++zoom) {
            comZoom.append(std::to_string(zoom) + "x");
        }
        comZoom.set_active(0);
        comZoom.signal_changed().connect([this] { comZoom_Click(); });
        cmdExit.signal_clicked().connect([this] { cmdExit_Click(); });

        Picture2.set_hexpand(true);
        Picture2.set_vexpand(true);
        Picture2.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            IgnoringErrors([&] { DrawView(cr); });
            // Returning true ends the draw here: DrawView paints the whole view itself.
            return true;
        });
        // Each new allocation of the view goes to LayoutControls, which ignores sizes it has
        // already taken.
        Picture2.signal_size_allocate().connect([this](Gtk::Allocation&) { LayoutControls(); });
        lblNoScreen.set_text(
            "This display does not let programs read the screen, so nothing can be magnified "
            "here.");
        lblNoScreen.set_line_wrap(true);
        lblNoScreen.set_vexpand(true);

        Picture1.set_spacing(8);
        Picture1.set_margin_top(4);
        Picture1.set_margin_bottom(4);
        Picture1.set_margin_start(4);
        Picture1.set_margin_end(4);
        Picture1.pack_start(comZoom, Gtk::PACK_SHRINK);
        Picture1.pack_end(cmdExit, Gtk::PACK_SHRINK);
        // Where the screen cannot be read, the label takes the view's place, and StartTimer never
        // starts the copying.
        if (canReadScreen_) {
            layout_.pack_start(Picture2, Gtk::PACK_EXPAND_WIDGET);
        } else {
            layout_.pack_start(lblNoScreen, Gtk::PACK_EXPAND_WIDGET);
        }
        layout_.pack_start(Picture1, Gtk::PACK_SHRINK);
        add(layout_);
        layout_.show_all();

        Gdk::Geometry limits{};
        limits.min_width = kMagnifierMinWidth;
        limits.min_height = kMagnifierMinHeight;
        limits.max_width = kMagnifierMaxWidth;
        limits.max_height = kMagnifierMaxHeight;
        // The window's size is kept within the kMagnifier limits, and it opens at the smallest
        // size.
        set_geometry_hints(*this, limits, Gdk::HINT_MIN_SIZE | Gdk::HINT_MAX_SIZE);
        set_default_size(kMagnifierMinWidth, kMagnifierMinHeight);

        // A window manager moves and resizes the window: the copying pauses meanwhile.
        signal_configure_event().connect(
            [this](GdkEventConfigure*) {
                // With neither the copying nor a pending resume active there is nothing to pause,
                // so a move while stopped leaves it stopped.
                if (!timerRunning_ && !resumeAfterMove_.connected()) {
                    return false;
                }
                StopTimer();
                resumeAfterMove_.disconnect();
                // Each configure event restarts the wait: with events every 20 ms during a drag,
                // the copying resumes 250 ms after the last one.
                resumeAfterMove_ = Glib::signal_timeout().connect(
                    [this] {
                        LayoutControls();
                        StartTimer();
                        // Returning false makes the wait fire once.
                        return false;
                    },
                    kMoveSettleMs);
                // Returning false lets the window's normal handling of the event go on.
                return false;
            },
            false);
        signal_hide().connect([this] {
            // A pending resume is cancelled so that hiding leaves the copying off.
            resumeAfterMove_.disconnect();
            StopTimer();
        });
    });
}

void frmMagnifier::Form_Unload() {
    IgnoringErrors([&] {
        resumeAfterMove_.disconnect();
        StopTimer();
    });
}

void frmMagnifier::ShowOwned(Gtk::Window* owner) {
    FormGuard(kForm, "ShowOwned", [&] {
        Form_Load();
        // An open window is not shown again, only focused, and StartTimer returns at once when
        // copying already runs.
        if (!get_visible()) {
            if (owner) {
                set_transient_for(*owner);
            }
            show();
        }
        winctl::FocusWindow(*this);
        StartTimer();
    });
}

void frmMagnifier::StartTimer() {
    // Nothing starts while the window is hidden, while copying already runs, or where the screen
    // cannot be read.
    if (!get_visible() || timerRunning_ || !canReadScreen_) {
        return;
    }
    timerRunning_ = true;
    // Each period is a one-shot timeout, so ticks never overlap. The next one is started at the
    // end of CaptureAroundPointer.
    timer_ = Glib::signal_timeout().connect(
        [this] {
            IgnoringErrors([&] { CaptureAroundPointer(); });
            return false;  // CaptureAroundPointer started a new period
        },
        kMagnifierPeriodMs);
}

void frmMagnifier::StopTimer() {
    if (!timerRunning_) {
        return;
    }
    timerRunning_ = false;
    timer_.disconnect();
}

void frmMagnifier::LayoutControls() {
    IgnoringErrors([&] {
        // An iconified window keeps its last sizes and does not take the view's allocation.
        if (get_window() && (get_window()->get_state() & Gdk::WINDOW_STATE_ICONIFIED)) {
            return;
        }
        const int width = Picture2.get_allocated_width();
        const int height = Picture2.get_allocated_height();
        // An unchanged size keeps the source as it is.
        if (width == destWidth_ && height == destHeight_) {
            return;
        }
        destWidth_ = width;
        destHeight_ = height;
        // The view is sized only once it is shown, so the source follows the view: the zoom
        // chosen stays the zoom seen.
        const SourceRect size = SourceSize(destWidth_, destHeight_, zoom_);
        source_.width = size.width;
        source_.height = size.height;
    });
}

void frmMagnifier::comZoom_Click() {
    FormGuard(kForm, "comZoom_Click", [&] {
        const int index = comZoom.get_active_row_number();
        if (index < 0) {
            return;
        }
        zoom_ = ZoomForIndex(index);
        // The source is resized for the current view at the new zoom; the next tick places it
        // round the pointer again.
        const SourceRect size = SourceSize(destWidth_, destHeight_, zoom_);
        source_.width = size.width;
        source_.height = size.height;
    });
}

void frmMagnifier::CaptureAroundPointer() {
    // StopTimer first clears timerRunning_, so the StartTimer at the end is not refused as already
    // running.
    StopTimer();
    int x = 0;
    int y = 0;
    Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
    if (display) {
        Glib::RefPtr<Gdk::Screen> screen;
        // Without a default display, x and y stay 0.
        display->get_default_seat()->get_pointer()->get_position(screen, x, y);
    }
    source_ = SourceAroundPointer(x, y, source_);
    Picture2.queue_draw();
    StartTimer();
}

void frmMagnifier::DrawView(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Whatever lies outside the screen shows black.
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    if (!canReadScreen_ || source_.width <= 0 || source_.height <= 0 || destWidth_ <= 0 ||
        destHeight_ <= 0) {
        return;
    }
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) {
        return;
    }
    // The part of the source rectangle that lies on the screen, read with the windows
    // on top of the root window included, then stretched into the view.
    const int rootWidth = gdk_window_get_width(root);
    const int rootHeight = gdk_window_get_height(root);
    // The source is clipped to the screen: with source_.left at -50 and a width of 200, x0 is 0
    // and x1 is 150.
    const int x0 = std::max(0, source_.left);
    const int y0 = std::max(0, source_.top);
    const int x1 = std::min(rootWidth, source_.left + source_.width);
    const int y1 = std::min(rootHeight, source_.top + source_.height);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    // Only the clipped part is read. An empty overlap or a failed read leaves the black
    // background.
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, x0, y0, x1 - x0, y1 - y0);
    if (!pixels) {
        return;
    }
    cr->rectangle(0, 0, destWidth_, destHeight_);
    cr->clip();
    // After scaling, user space is in source pixels: a 400-wide view of a 200-wide source scales
    // by 2.
    cr->scale(static_cast<double>(destWidth_) / source_.width,
              static_cast<double>(destHeight_) / source_.height);
    // The pixbuf is placed at its offset inside the source. With left at -50 it starts at 50
    // source pixels, which is 100 view pixels, so the left 100 pixels stay black.
    gdk_cairo_set_source_pixbuf(cr->cobj(), pixels, x0 - source_.left, y0 - source_.top);
    // Nearest-neighbour filtering keeps each screen pixel a sharp block rather than a blur.
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_NEAREST);
    cr->paint();
    // The pixbuf from gdk_pixbuf_get_from_window belongs to this method and is released after
    // painting.
    g_object_unref(pixels);
}

Cairo::RefPtr<Cairo::ImageSurface> frmMagnifier::ViewPicture() {
    // Each side is at least 1, so an unsized view still gives a surface, painted black.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, destWidth_),
                                               std::max(1, destHeight_));
    DrawView(Cairo::Context::create(surface));
    // Flushing finishes the drawing so the surface's pixel data can be read.
    surface->flush();
    return surface;
}

void frmMagnifier::cmdExit_Click() {
    IgnoringErrors([&] {
        StopTimer();
        // Hiding also fires signal_hide, which cancels a pending resume.
        hide();
        if (frmWB* wb = AppForms().wb) {
            winctl::FocusWindow(*wb);
        }
    });
}

}  // namespace vz
