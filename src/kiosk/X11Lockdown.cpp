#include "kiosk/X11Lockdown.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <set>

namespace vz {

namespace {

// While the key group is disabled, a lost grab is taken again within this time.
constexpr guint kRegrabIntervalMs = 250;

struct XFreeDeleter {
    void operator()(void* data) const {
        if (data) {
            XFree(data);
        }
    }
};
template <class T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

std::string CallText(const char* name, long flag) {
    return std::string(name) + "(" + std::to_string(flag) + ")";
}

// Whether the window's _NET_WM_WINDOW_TYPE lists the wanted type. A window may list more
// than one type (newest first, for older window managers); any of them counts.
bool HasWindowType(Display* dpy, Window window, Atom typeProperty, Atom wanted) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* raw = nullptr;
    const int status = XGetWindowProperty(dpy, window, typeProperty, 0, 64, False, XA_ATOM,
                                          &actualType, &actualFormat, &count, &bytesAfter, &raw);
    XPtr<unsigned char> data(raw);
    if (status != Success || !data || actualType != XA_ATOM || actualFormat != 32) {
        return false;
    }
    // Format 32 properties come back as an array of long, whatever the size of long.
    const auto* atoms = reinterpret_cast<const unsigned long*>(data.get());
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

std::vector<Window> ChildrenOf(Display* dpy, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* raw = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, window, &root, &parent, &raw, &count)) {
        return {};
    }
    XPtr<Window> children(raw);
    return children ? std::vector<Window>(children.get(), children.get() + count)
                    : std::vector<Window>{};
}

std::vector<Window> ClientList(Display* dpy, Window root) {
    const Atom clientList = XInternAtom(dpy, "_NET_CLIENT_LIST", True);
    if (clientList == 0) {
        return {};
    }
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* raw = nullptr;
    const int status = XGetWindowProperty(dpy, root, clientList, 0, 65536, False, XA_WINDOW,
                                          &actualType, &actualFormat, &count, &bytesAfter, &raw);
    XPtr<unsigned char> data(raw);
    if (status != Success || !data || actualType != XA_WINDOW || actualFormat != 32) {
        return {};
    }
    const auto* windows = reinterpret_cast<const unsigned long*>(data.get());
    return std::vector<Window>(windows, windows + count);
}

// The windows of the wanted type under one root: the window manager's client list when
// there is one, and the root's children with their children, which also covers a session
// without a window manager and clients a reparenting window manager put into frames.
std::set<Window> WindowsOfType(Display* dpy, Window root, Atom typeProperty, Atom wanted) {
    std::set<Window> found;
    auto consider = [&](Window w) {
        if (HasWindowType(dpy, w, typeProperty, wanted)) {
            found.insert(w);
            return true;
        }
        return false;
    };
    for (Window client : ClientList(dpy, root)) {
        consider(client);
    }
    for (Window child : ChildrenOf(dpy, root)) {
        if (!consider(child)) {
            for (Window grandchild : ChildrenOf(dpy, child)) {
                consider(grandchild);
            }
        }
    }
    return found;
}

// Whether the keyboard is grabbed by another window of this program that is still on
// screen. GDK forgets a grab only when the next input event arrives, so a grab whose window
// has since been unmapped, or a grab of the kiosk window itself, counts as gone.
bool HeldByAnotherWindowOfOurs(GdkDisplay* display, GdkDevice* keyboard, GdkWindow* kiosk) {
    GdkWindow* grabWindow = nullptr;
    gboolean ownerEvents = FALSE;
    // Deprecated, yet the only way to learn which window holds a grab; GTK 3 stays as it is.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const gboolean grabbed =
        gdk_device_grab_info_libgtk_only(display, keyboard, &grabWindow, &ownerEvents);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return grabbed && grabWindow && grabWindow != kiosk && !gdk_window_is_destroyed(grabWindow) &&
           gdk_window_is_viewable(grabWindow);
}

// The program's top-level window that holds the X input focus (the focus may sit on a
// window inside it), or null when the focus is elsewhere.
GdkWindow* FocusedWindowOfOurs(GdkDisplay* display) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    Window x = 0;
    int revertTo = 0;
    XGetInputFocus(dpy, &x, &revertTo);
    for (int depth = 0; x != None && x != PointerRoot && depth < 64; ++depth) {
        if (GdkWindow* ours = gdk_x11_window_lookup_for_display(display, x)) {
            GdkWindow* top = gdk_window_get_toplevel(ours);
            gpointer widget = nullptr;
            gdk_window_get_user_data(top, &widget);
            const bool toplevelWindow =
                widget && GTK_IS_WINDOW(widget) &&
                gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_TOPLEVEL;
            return toplevelWindow && gdk_window_get_window_type(top) == GDK_WINDOW_TOPLEVEL &&
                           gdk_window_is_viewable(top)
                       ? top
                       : nullptr;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, x, &root, &parent, &children, &count)) {
            return nullptr;
        }
        XPtr<Window> owned(children);
        if (parent == root) {
            return nullptr;
        }
        x = parent;
    }
    return nullptr;
}

}  // namespace

X11Lockdown::X11Lockdown(GtkWindow* kioskWindow) : window_(kioskWindow) {
    display_ = window_ ? gtk_widget_get_display(GTK_WIDGET(window_)) : gdk_display_get_default();
    if (!window_) {
        return;
    }
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    // A grab needs a viewable window and ends when the window is unmapped: take it as soon
    // as the window appears, and check again when it gains the focus. The retry timer
    // covers every other way of losing it.
    handlers_.push_back(
        g_signal_connect(window_, "map-event", G_CALLBACK(&X11Lockdown::OnWindowEvent), this));
    handlers_.push_back(
        g_signal_connect(window_, "focus-in-event", G_CALLBACK(&X11Lockdown::OnWindowEvent), this));
}

X11Lockdown::~X11Lockdown() {
    StopRetrying();
    // Nobody would take the grab again after us, so a grab left behind would only stay
    // until something breaks it; give it back instead.
    ReleaseGrab();
    ForgetWindow();
}

void X11Lockdown::ForgetWindow() {
    if (!window_) {
        return;
    }
    for (gulong id : handlers_) {
        g_signal_handler_disconnect(window_, id);
    }
    handlers_.clear();
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    window_ = nullptr;
}

void X11Lockdown::Record(const std::string& call) noexcept {
    try {
        calls.push_back(call);
    } catch (...) {
        // Diagnostics only; a full memory must not turn into an error of the caller.
    }
}

long X11Lockdown::Desktop_Show_Hide(long flag) {
    Record(CallText("Desktop_Show_Hide", flag));
    ShowHideWindowsOfType("_NET_WM_WINDOW_TYPE_DESKTOP", flag);
    return 0;
}

long X11Lockdown::Taskbar_Show_Hide(long flag) {
    Record(CallText("Taskbar_Show_Hide", flag));
    ShowHideWindowsOfType("_NET_WM_WINDOW_TYPE_DOCK", flag);
    return 0;
}

long X11Lockdown::StartButton_Show_Hide(long flag) {
    Record(CallText("StartButton_Show_Hide", flag));
    return 0;
}

long X11Lockdown::Clock_Show_Hide(long flag) {
    Record(CallText("Clock_Show_Hide", flag));
    return 0;
}

long X11Lockdown::Vista_Start_Show_Hide(long flag) {
    Record(CallText("Vista_Start_Show_Hide", flag));
    return 0;
}

long X11Lockdown::Keys_Enable_Disable(long flag) {
    Record(CallText("Keys_Enable_Disable", flag));
    SetKeyFunction(kKeys, flag);
    return 0;
}

long X11Lockdown::AltTab1_Enable_Disable(long flag) {
    Record(CallText("AltTab1_Enable_Disable", flag));
    SetKeyFunction(kAltTab1, flag);
    return 0;
}

long X11Lockdown::AltTab2_Enable_Disable(long zero, long flag) {
    Record("AltTab2_Enable_Disable(" + std::to_string(zero) + "," + std::to_string(flag) + ")");
    SetKeyFunction(kAltTab2, flag);
    return 0;
}

long X11Lockdown::TaskSwitching_Enable_Disable(long flag) {
    Record(CallText("TaskSwitching_Enable_Disable", flag));
    SetKeyFunction(kTaskSwitching, flag);
    return 0;
}

long X11Lockdown::TaskManager_Enable_Disable(long flag) {
    Record(CallText("TaskManager_Enable_Disable", flag));
    SetKeyFunction(kTaskManager, flag);
    return 0;
}

long X11Lockdown::CtrlAltDel_Enable_Disable(long flag) {
    Record(CallText("CtrlAltDel_Enable_Disable", flag));
    SetKeyFunction(kCtrlAltDel, flag);
    return 0;
}

void X11Lockdown::ShowHideWindowsOfType(const char* typeName, long flag) {
    if (!display_ || !GDK_IS_X11_DISPLAY(display_)) {
        return;
    }
    try {
        Display* dpy = GDK_DISPLAY_XDISPLAY(display_);
        // Windows of other clients may vanish at any moment; their errors are expected and
        // must not reach GDK's default handler, which would end the program.
        gdk_x11_display_error_trap_push(display_);
        const Atom typeProperty = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
        const Atom wanted = XInternAtom(dpy, typeName, False);
        for (int screen = 0; screen < ScreenCount(dpy); ++screen) {
            for (Window w : WindowsOfType(dpy, RootWindow(dpy, screen), typeProperty, wanted)) {
                // Callers pass -1 to show; any value other than 0 is taken as show.
                if (flag == 0) {
                    XUnmapWindow(dpy, w);
                } else {
                    XMapWindow(dpy, w);
                }
            }
        }
        // The change is on the server before the call returns.
        XSync(dpy, False);
        gdk_x11_display_error_trap_pop_ignored(display_);
    } catch (...) {
        // Only the containers above can throw (out of memory); the call has no result.
        gdk_x11_display_error_trap_pop_ignored(display_);
    }
}

bool X11Lockdown::KeyGroupDisabled() const {
    return std::any_of(keyDisabled_.begin(), keyDisabled_.end(), [](bool d) { return d; });
}

void X11Lockdown::SetKeyFunction(KeyFunction function, long flag) {
    keyDisabled_[function] = flag == 0;
    ApplyKeyGroup();
}

void X11Lockdown::ApplyKeyGroup() {
    if (KeyGroupDisabled()) {
        TryGrab(true);
        StartRetrying();
    } else {
        StopRetrying();
        ReleaseGrab();
    }
}

void X11Lockdown::TryGrab(bool calledByProgram) {
    if (!window_ || !display_ || !GDK_IS_X11_DISPLAY(display_) || !KeyGroupDisabled()) {
        return;
    }
    GtkWidget* widget = GTK_WIDGET(window_);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gtk_widget_get_mapped(widget) || !gdkWindow || !gdk_window_is_viewable(gdkWindow)) {
        return;
    }
    GdkSeat* seat = gdk_display_get_default_seat(display_);
    GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
    if (!keyboard || !GDK_IS_X11_DEVICE_XI2(keyboard)) {
        return;
    }
    // On its own initiative the kiosk leaves the keyboard to an open menu, combo box or
    // drag of the program, which holds it for a while; the retry timer takes it back once
    // that window is gone. A call of the program (typically a menu command, which runs just
    // after its menu let go) grabs at once.
    if (!calledByProgram && HeldByAnotherWindowOfOurs(display_, keyboard, gdkWindow)) {
        return;
    }
    // An XInput 2 grab with owner_events, made directly: keys meant for any window of this
    // program (the configuration window and the editors are top-level windows of their own)
    // reach it as usual, and keys meant for anyone else, the window manager's shortcuts
    // included, are reported to the kiosk window. GDK's seat grab reports every key to the
    // grab window, so the program's other windows could not be typed into; a core grab
    // would make GDK's own grabs for menus fail. Being of the same kind as GDK's grabs, this
    // one is simply replaced while a menu is open.
    //
    //
    // The grab is made on the program's window that has the input focus (a dialog typed
    // into), else on the kiosk window. While a grab lasts, the toolkit ignores the focus
    // moving between windows and takes the grab window for the focused one: a grab kept on
    // the kiosk window would leave a focused dialog without its text cursor, and
    // assistive technology would see the kiosk window as the active one. Moving the grab
    // tells the toolkit where the focus went.
    //
    // The grab is renewed with the time of the first grab, so that the server's grab time
    // does not move forward: a menu that grabs with the time of the click that opened it
    // would otherwise be refused. Once another grab has moved it on, a fresh time is taken.
    Display* dpy = GDK_DISPLAY_XDISPLAY(display_);
    const int deviceId = gdk_x11_device_get_id(keyboard);
    unsigned char maskBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(maskBits, XI_KeyPress);
    XISetMask(maskBits, XI_KeyRelease);
    XIEventMask mask{deviceId, static_cast<int>(sizeof maskBits), maskBits};
    gdk_x11_display_error_trap_push(display_);
    GdkWindow* focused = FocusedWindowOfOurs(display_);
    const Window grabWindow = GDK_WINDOW_XID(focused ? focused : gdkWindow);
    auto grab = [&] {
        return XIGrabDevice(dpy, deviceId, grabWindow, grabTime_, None, GrabModeAsync,
                            GrabModeAsync, True, &mask);
    };
    if (grabTime_ == 0) {
        grabTime_ = gdk_x11_get_server_time(gdkWindow);
    }
    int status = grab();
    if (status == GrabInvalidTime) {
        grabTime_ = gdk_x11_get_server_time(gdkWindow);
        status = grab();
    }
    gdk_x11_display_error_trap_pop_ignored(display_);
    holdingGrab_ = holdingGrab_ || status == GrabSuccess;
}

void X11Lockdown::ReleaseGrab() {
    grabTime_ = 0;
    if (!holdingGrab_ || !display_ || !GDK_IS_X11_DISPLAY(display_)) {
        return;
    }
    holdingGrab_ = false;
    GdkSeat* seat = gdk_display_get_default_seat(display_);
    GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
    if (!keyboard || !GDK_IS_X11_DEVICE_XI2(keyboard)) {
        return;
    }
    // A menu that holds the keyboard now has replaced our grab; releasing would end its.
    GdkWindow* kiosk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
    if (HeldByAnotherWindowOfOurs(display_, keyboard, kiosk)) {
        return;
    }
    Display* dpy = GDK_DISPLAY_XDISPLAY(display_);
    gdk_x11_display_error_trap_push(display_);
    XIUngrabDevice(dpy, gdk_x11_device_get_id(keyboard), CurrentTime);
    XSync(dpy, False);
    gdk_x11_display_error_trap_pop_ignored(display_);
}

void X11Lockdown::StartRetrying() {
    if (retrySource_ == 0) {
        retrySource_ = g_timeout_add(kRegrabIntervalMs, &X11Lockdown::OnRetry, this);
    }
}

void X11Lockdown::StopRetrying() {
    if (retrySource_ != 0) {
        g_source_remove(retrySource_);
        retrySource_ = 0;
    }
}

gboolean X11Lockdown::OnWindowEvent(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<X11Lockdown*>(self)->TryGrab(false);
    return FALSE;  // the window handles the event as always
}

gboolean X11Lockdown::OnRetry(gpointer self) {
    static_cast<X11Lockdown*>(self)->TryGrab(false);
    return G_SOURCE_CONTINUE;
}

std::unique_ptr<LockdownLibrary> MakeLockdownForThisSession(GtkWindow* kioskWindow) {
    GdkDisplay* display =
        kioskWindow ? gtk_widget_get_display(GTK_WIDGET(kioskWindow)) : gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) {
        return std::make_unique<X11Lockdown>(kioskWindow);
    }
    return std::make_unique<RecordingLockdown>();
}

}  // namespace vz
