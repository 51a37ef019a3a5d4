#include "winctl/WindowManagement.h"

#include <gtkmm/window.h>

#include <cstring>

// Xlib's macros (None, Bool, Status) clash with gtkmm's names, so it comes last.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace vz::winctl {

namespace {

// Owner chains are short; the limit only guards against a loop.
constexpr int kMaxOwnerChain = 16;

struct MainWindowRecord {
    GtkWidget* window = nullptr;  // weak: cleared when the widget is finalized
    GtkWidget* bands = nullptr;   // weak
};

MainWindowRecord& Main() {
    static MainWindowRecord record;
    return record;
}

void SetWeak(GtkWidget*& slot, GtkWidget* value) {
    if (slot) {
        g_object_remove_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
    }
    slot = value;
    if (slot) {
        g_object_add_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
    }
}

// The X window of a top-level window of the program, as a window manager would manage it:
// menus, tooltips and offscreen windows have none.
GdkWindow* ManagedXWindow(GtkWidget* widget) {
    if (!widget || !GTK_IS_WINDOW(widget) ||
        gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_TOPLEVEL) {
        return nullptr;
    }
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !GDK_IS_X11_WINDOW(window) ||
        gdk_window_get_window_type(window) != GDK_WINDOW_TOPLEVEL) {
        return nullptr;
    }
    return window;
}

bool ManagerRunsOn(GdkScreen* screen) {
    if (!screen || !GDK_IS_X11_SCREEN(screen)) {
        return true;
    }
    // GDK watches the manager's _NET_SUPPORTING_WM_CHECK window and names the manager
    // "unknown" when there is none.
    return std::strcmp(gdk_x11_screen_get_window_manager_name(screen), "unknown") != 0;
}

bool Viewable(GtkWidget* widget) {
    GdkWindow* window = ManagedXWindow(widget);
    return window && gtk_widget_get_mapped(widget) && gdk_window_is_viewable(window);
}

// Sets the X input focus on the window, raising it above the others first unless it is the
// main window. The focus is taken at the current server time: without a window manager
// nobody else arbitrates, and the program's latest request must win over its earlier ones
// (an older event time would be refused after a later focus change).
void GiveInputFocus(GtkWidget* widget) {
    GdkWindow* window = ManagedXWindow(widget);
    if (!window) {
        return;
    }
    GdkDisplay* display = gdk_window_get_display(window);
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    // The window may be going away on the server meanwhile; its error is expected.
    gdk_x11_display_error_trap_push(display);
    if (widget != Main().window) {
        XRaiseWindow(dpy, GDK_WINDOW_XID(window));
    }
    XSetInputFocus(dpy, GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
}

// Whether x lies inside the window `outer` (is it or one of its descendants).
bool IsInside(Display* dpy, Window x, Window outer) {
    for (int depth = 0; x != 0 && depth < 64; ++depth) {
        if (x == outer) {
            return true;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, x, &root, &parent, &children, &count)) {
            return false;
        }
        if (children) {
            XFree(children);
        }
        if (parent == 0 || parent == root) {
            return false;
        }
        x = parent;
    }
    return false;
}

enum class FocusPlace { Nowhere, Inside, Elsewhere };

// Where the X input focus is, seen from the window: nowhere (None, PointerRoot, the root
// window), on it or inside it, or on some other window.
FocusPlace WhereIsTheFocus(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    const Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window)));
    // The windows walked through may vanish meanwhile; their errors are expected.
    gdk_x11_display_error_trap_push(display);
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(dpy, &focus, &revertTo);
    FocusPlace place = FocusPlace::Elsewhere;
    if (focus == None || focus == PointerRoot || focus == root) {
        place = FocusPlace::Nowhere;
    } else if (IsInside(dpy, focus, GDK_WINDOW_XID(window))) {
        place = FocusPlace::Inside;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return place;
}

ScreenRect RectOf(GdkWindow* window) {
    ScreenRect r;
    gdk_window_get_origin(window, &r.x, &r.y);
    r.width = gdk_window_get_width(window);
    r.height = gdk_window_get_height(window);
    return r;
}

ScreenRect MonitorOf(GdkWindow* window) {
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
    GdkRectangle area{};
    if (monitor) {
        gdk_monitor_get_geometry(monitor, &area);
    }
    return {area.x, area.y, area.width, area.height};
}

// The space below the main window's bands, when the main window is on screen.
bool SpaceBelowMainBands(ScreenRect& mainRect, ScreenRect& space) {
    GtkWidget* main = Main().window;
    if (!main || !Viewable(main)) {
        return false;
    }
    GdkWindow* mainWindow = gtk_widget_get_window(main);
    mainRect = RectOf(mainWindow);
    int bandsBottom = mainRect.y;
    GtkWidget* bands = Main().bands;
    int x = 0;
    int y = 0;
    if (bands && gtk_widget_get_mapped(bands) &&
        gtk_widget_translate_coordinates(bands, main, 0, gtk_widget_get_allocated_height(bands), &x,
                                         &y)) {
        bandsBottom = mainRect.y + y;
    }
    space = SpaceBelowBands(MonitorOf(mainWindow), bandsBottom);
    return true;
}

void MoveAndResize(GtkWidget* widget, const ScreenRect& from, const ScreenRect& to) {
    GtkWindow* window = GTK_WINDOW(widget);
    if ((to.width != from.width || to.height != from.height) && gtk_window_get_resizable(window)) {
        gtk_window_resize(window, to.width, to.height);
    }
    if (to.x != from.x || to.y != from.y) {
        gtk_window_move(window, to.x, to.y);
    }
}

// A window that appeared: placed clear of the main window's bands, then focused.
gboolean OnMap(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    GtkWidget* widget = count > 0 ? GTK_WIDGET(g_value_get_object(&values[0])) : nullptr;
    GdkWindow* window = ManagedXWindow(widget);
    if (!window || ManagerRunsOn(gdk_window_get_screen(window))) {
        return TRUE;
    }
    ScreenRect mainRect;
    ScreenRect space;
    if (widget != Main().window && SpaceBelowMainBands(mainRect, space)) {
        const ScreenRect now = RectOf(window);
        MoveAndResize(widget, now, PlaceShownWindow(now, mainRect, space));
    }
    if (gtk_window_get_accept_focus(GTK_WINDOW(widget)) &&
        gtk_window_get_focus_on_map(GTK_WINDOW(widget))) {
        GiveInputFocus(widget);
    }
    return TRUE;
}

// The window that takes the focus over from one that goes: its nearest owner still on
// screen, else the main window.
GtkWidget* FocusHeir(GtkWidget* gone) {
    GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(gone));
    for (int i = 0; owner && i < kMaxOwnerChain; ++i) {
        if (Viewable(GTK_WIDGET(owner))) {
            return GTK_WIDGET(owner);
        }
        owner = gtk_window_get_transient_for(owner);
    }
    GtkWidget* main = Main().window;
    return main && main != gone && Viewable(main) ? main : nullptr;
}

// A window that went. The server has already sent the focus back to the root window if
// the window had it; a focus the program gave to another of its windows meanwhile stays
// where it is.
gboolean OnUnmap(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    GtkWidget* widget = count > 0 ? GTK_WIDGET(g_value_get_object(&values[0])) : nullptr;
    GdkWindow* window = ManagedXWindow(widget);
    if (!window || ManagerRunsOn(gdk_window_get_screen(window))) {
        return TRUE;
    }
    if (WhereIsTheFocus(window) != FocusPlace::Elsewhere) {
        if (GtkWidget* heir = FocusHeir(widget)) {
            GiveInputFocus(heir);
        }
    }
    return TRUE;
}

// A click into a window. The press is reported first to the widget it happened in; the
// window is focused then, once per click. While a modal dialog holds the toolkit's grab,
// clicks elsewhere are handed to the dialog instead and leave the focus where it is.
gboolean OnButtonPress(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2) {
        return TRUE;
    }
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    auto* event = static_cast<GdkEvent*>(g_value_get_boxed(&values[1]));
    if (!event || event->type != GDK_BUTTON_PRESS || gtk_get_event_widget(event) != widget) {
        return TRUE;
    }
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = ManagedXWindow(top);
    if (!window || ManagerRunsOn(gdk_window_get_screen(window))) {
        return TRUE;
    }
    GiveInputFocus(top);
    return TRUE;
}

void AddHook(const char* signal, GSignalEmissionHook hook) {
    const guint id = g_signal_lookup(signal, GTK_TYPE_WIDGET);
    if (id != 0) {
        g_signal_add_emission_hook(id, 0, hook, nullptr, nullptr);
    }
}

}  // namespace

void InstallWindowManagement() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    // The class must exist before its signals can be looked up.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
    // "map" runs after the window was mapped on the server's side of the connection, so
    // that it is viewable for every request that follows; "unmap" likewise after it was
    // withdrawn. Both also run when a shown window is destroyed.
    AddHook("map", &OnMap);
    AddHook("unmap", &OnUnmap);
    AddHook("button-press-event", &OnButtonPress);
}

void SetMainWindow(Gtk::Window* window, Gtk::Widget* bands) {
    SetWeak(Main().window, window ? GTK_WIDGET(window->gobj()) : nullptr);
    SetWeak(Main().bands, bands ? bands->gobj() : nullptr);
}

bool WindowManagerRunning() {
    return ManagerRunsOn(gdk_screen_get_default());
}

void FocusWindow(Gtk::Window& window) {
    GtkWidget* widget = GTK_WIDGET(window.gobj());
    GdkWindow* x = ManagedXWindow(widget);
    if (x && gtk_widget_get_mapped(widget) && !ManagerRunsOn(gdk_window_get_screen(x))) {
        GiveInputFocus(widget);
        return;
    }
    // A hidden window takes the focus when it maps.
    window.present();
}

bool HasInputFocus(Gtk::Window& window) {
    GdkWindow* x = ManagedXWindow(GTK_WIDGET(window.gobj()));
    return x && WhereIsTheFocus(x) == FocusPlace::Inside;
}

ScreenRect SpaceForWindows(Gtk::Window& window) {
    ScreenRect mainRect;
    ScreenRect space;
    if (SpaceBelowMainBands(mainRect, space)) {
        return space;
    }
    GdkWindow* x = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    if (x) {
        return MonitorOf(x);
    }
    GdkScreen* screen = window.get_screen() ? window.get_screen()->gobj() : nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return screen ? ScreenRect{0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen)}
                  : ScreenRect{};
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void ResizeInsideSpace(Gtk::Window& window, int width, int height) {
    const ScreenRect space = SpaceForWindows(window);
    GtkWidget* widget = GTK_WIDGET(window.gobj());
    GdkWindow* x = ManagedXWindow(widget);
    ScreenRect now{0, 0, width, height};
    if (x && gtk_widget_get_mapped(widget)) {
        const ScreenRect shown = RectOf(x);
        now.x = shown.x;
        now.y = shown.y;
    }
    const ScreenRect kept = KeepInsideSpace(now, space);
    window.resize(kept.width, kept.height);
    if (x && gtk_widget_get_mapped(widget) && !ManagerRunsOn(gdk_window_get_screen(x)) &&
        (kept.x != now.x || kept.y != now.y)) {
        window.move(kept.x, kept.y);
    }
}

}  // namespace vz::winctl
