#include "kiosk/X11Lockdown.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "winctl/WindowManagement.h"

// Xlib defines macros (Bool, Status, None) that clash with gtkmm and GoogleTest names, so it
// comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace vz {
namespace {

using test::PumpFor;
using test::PumpUntil;

struct DisplayCloser {
    void operator()(Display* dpy) const { XCloseDisplay(dpy); }
};

// A second client on the same display, standing for the desktop environment: it owns the
// panel and desktop windows, and it tries to take the keyboard as another program would.
class OtherClient {
  public:
    OtherClient() : dpy_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (!dpy_) {
            return;
        }
        XDeleteProperty(dpy_.get(), Root(), InternAtom("_NET_CLIENT_LIST"));
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
            XDestroyWindow(dpy_.get(), *it);
        }
        XSync(dpy_.get(), False);
    }
    bool Ok() const { return dpy_ != nullptr; }
    Window Root() const { return DefaultRootWindow(dpy_.get()); }
    ::Atom InternAtom(const char* name) const { return XInternAtom(dpy_.get(), name, False); }

    // A mapped window with the given _NET_WM_WINDOW_TYPE list (none when empty).
    Window Create(Window parent, const std::vector<const char*>& types) {
        const Window w = XCreateSimpleWindow(dpy_.get(), parent, 10, 10, 100, 30, 0, 0, 0);
        created_.push_back(w);
        if (!types.empty()) {
            std::vector<unsigned long> atoms;
            for (const char* type : types) {
                atoms.push_back(InternAtom(type));
            }
            XChangeProperty(dpy_.get(), w, InternAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                            static_cast<int>(atoms.size()));
        }
        XMapWindow(dpy_.get(), w);
        XSync(dpy_.get(), False);
        return w;
    }
    void SetClientList(std::vector<unsigned long> windows) {
        XChangeProperty(dpy_.get(), Root(), InternAtom("_NET_CLIENT_LIST"), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(windows.data()),
                        static_cast<int>(windows.size()));
        XSync(dpy_.get(), False);
    }
    bool IsMapped(Window w) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(dpy_.get(), w, &attributes);
        return attributes.map_state != IsUnmapped;
    }
    // Binds Alt+Tab on the root window, as a window manager does for switching windows.
    void BindAltTab() {
        XGrabKey(dpy_.get(), XKeysymToKeycode(dpy_.get(), XK_Tab), Mod1Mask, Root(), True,
                 GrabModeAsync, GrabModeAsync);
        XSync(dpy_.get(), False);
    }
    // The key presses that reached this client since the last call.
    int TakeKeyPresses() {
        XSync(dpy_.get(), False);
        int count = 0;
        XEvent event;
        while (XCheckTypedEvent(dpy_.get(), KeyPress, &event)) {
            ++count;
        }
        return count;
    }
    Window FocusWindow() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy_.get(), &focus, &revert);
        return focus;
    }
    // Whether another program could take the keyboard now; gives it back at once.
    bool CanGrabKeyboard() {
        const int result =
            XGrabKeyboard(dpy_.get(), Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (result == GrabSuccess) {
            XUngrabKeyboard(dpy_.get(), CurrentTime);
        }
        XSync(dpy_.get(), False);
        return result == GrabSuccess;
    }

  private:
    std::unique_ptr<Display, DisplayCloser> dpy_;
    std::vector<Window> created_;
};

// ---- Desktop and taskbar --------------------------------------------------------------

struct ShellCase {
    const char* call;
    std::function<long(LockdownLibrary&, long)> invoke;
    std::vector<std::string> affected;  // the windows that the call hides and shows
};

// The desktop environment's windows as a session without a window manager has them, plus
// what a reparenting window manager adds: a panel inside a frame, and a desktop window
// deeper down that only the manager's client list names.
class X11LockdownShellTest : public ::testing::TestWithParam<ShellCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(other_.Ok());
        const Window root = other_.Root();
        windows_["desktop"] = other_.Create(root, {"_NET_WM_WINDOW_TYPE_DESKTOP"});
        windows_["dock"] = other_.Create(root, {"_NET_WM_WINDOW_TYPE_DOCK"});
        windows_["dock listed second"] =
            other_.Create(root, {"_VENDOR_WM_WINDOW_TYPE_PANEL", "_NET_WM_WINDOW_TYPE_DOCK"});
        windows_["frame"] = other_.Create(root, {});
        windows_["framed dock"] = other_.Create(windows_["frame"], {"_NET_WM_WINDOW_TYPE_DOCK"});
        windows_["outer frame"] = other_.Create(root, {});
        windows_["inner frame"] = other_.Create(windows_["outer frame"], {});
        windows_["listed desktop"] =
            other_.Create(windows_["inner frame"], {"_NET_WM_WINDOW_TYPE_DESKTOP"});
        windows_["normal"] = other_.Create(root, {"_NET_WM_WINDOW_TYPE_NORMAL"});
        windows_["untyped"] = other_.Create(root, {});
        other_.SetClientList({windows_["listed desktop"], windows_["normal"]});
    }

    // The names of the windows that are unmapped now.
    std::vector<std::string> Hidden() {
        std::vector<std::string> hidden;
        for (const auto& [name, w] : windows_) {
            if (!other_.IsMapped(w)) {
                hidden.push_back(name);
            }
        }
        return hidden;
    }

    OtherClient other_;
    std::map<std::string, Window> windows_;
    X11Lockdown lockdown_{nullptr};
};

TEST_P(X11LockdownShellTest, HidesAndShowsOnlyItsWindowsAndRecordsTheCall) {
    const ShellCase& c = GetParam();
    std::vector<std::string> expected = c.affected;
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(c.invoke(lockdown_, 0), 0);
    EXPECT_EQ(Hidden(), expected);
    // Repeating the call changes nothing.
    EXPECT_EQ(c.invoke(lockdown_, 0), 0);
    EXPECT_EQ(Hidden(), expected);

    EXPECT_EQ(c.invoke(lockdown_, -1), 0);
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
    EXPECT_EQ(c.invoke(lockdown_, -1), 0);
    EXPECT_EQ(Hidden(), std::vector<std::string>{});

    const std::string name = c.call;
    EXPECT_EQ(lockdown_.calls,
              (std::vector<std::string>{name + "(0)", name + "(0)", name + "(-1)", name + "(-1)"}));
}

INSTANTIATE_TEST_SUITE_P(
    X11Lockdown, X11LockdownShellTest,
    ::testing::Values(
        ShellCase{"Desktop_Show_Hide",
                  [](LockdownLibrary& l, long f) { return l.Desktop_Show_Hide(f); },
                  {"desktop", "listed desktop"}},
        ShellCase{"Taskbar_Show_Hide",
                  [](LockdownLibrary& l, long f) { return l.Taskbar_Show_Hide(f); },
                  {"dock", "dock listed second", "framed dock"}},
        // No counterpart on Linux: recorded, nothing touched.
        ShellCase{"StartButton_Show_Hide",
                  [](LockdownLibrary& l, long f) { return l.StartButton_Show_Hide(f); },
                  {}},
        ShellCase{
            "Clock_Show_Hide", [](LockdownLibrary& l, long f) { return l.Clock_Show_Hide(f); }, {}},
        ShellCase{"Vista_Start_Show_Hide",
                  [](LockdownLibrary& l, long f) { return l.Vista_Start_Show_Hide(f); },
                  {}}),
    [](const ::testing::TestParamInfo<ShellCase>& info) { return std::string(info.param.call); });

TEST(X11LockdownSessionTest, AnX11SessionGetsTheX11Library) {
    ASSERT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default()));
    Gtk::Window window;
    auto library = MakeLockdownForThisSession(window.gobj());
    EXPECT_NE(dynamic_cast<X11Lockdown*>(library.get()), nullptr);
    EXPECT_NE(dynamic_cast<X11Lockdown*>(MakeLockdownForThisSession(nullptr).get()), nullptr);
}

// ---- The key group ----------------------------------------------------------------------

struct KeyFunction {
    const char* name;
    std::function<long(LockdownLibrary&, long)> invoke;
};

const KeyFunction kKeyFunctions[] = {
    {"Keys_Enable_Disable", [](LockdownLibrary& l, long f) { return l.Keys_Enable_Disable(f); }},
    {"AltTab1_Enable_Disable",
     [](LockdownLibrary& l, long f) { return l.AltTab1_Enable_Disable(f); }},
    {"AltTab2_Enable_Disable",
     [](LockdownLibrary& l, long f) { return l.AltTab2_Enable_Disable(0, f); }},
    {"TaskSwitching_Enable_Disable",
     [](LockdownLibrary& l, long f) { return l.TaskSwitching_Enable_Disable(f); }},
    {"TaskManager_Enable_Disable",
     [](LockdownLibrary& l, long f) { return l.TaskManager_Enable_Disable(f); }},
    {"CtrlAltDel_Enable_Disable",
     [](LockdownLibrary& l, long f) { return l.CtrlAltDel_Enable_Disable(f); }},
};

void Xdotool(const std::string& args) {
    ASSERT_TRUE(test::Xdotool(args)) << args;
}
void Type(const std::string& text) {
    Xdotool("type --delay 20 '" + text + "'");
}

// The kiosk window with an address-bar-like entry, shown, and its lockdown.
class X11LockdownKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(other_.Ok());
        window_.add(entry_);
        window_.set_default_size(300, 100);
        lockdown_ = std::make_unique<X11Lockdown>(window_.gobj());
    }
    void TearDown() override {
        lockdown_.reset();
        window_.hide();
        PumpFor(20);
    }
    // Shows the kiosk window and gives it the focus, as the window manager would.
    void ShowKiosk() {
        window_.show_all();
        ASSERT_TRUE(PumpUntil([&] { return Viewable(window_); }));
        Focus(window_);
        entry_.grab_focus();
    }
    void Focus(Gtk::Window& w) {
        w.present();
        const Window xid = gdk_x11_window_get_xid(w.get_window()->gobj());
        ASSERT_TRUE(PumpUntil([&] { return other_.FocusWindow() == xid; }));
    }
    static bool Viewable(Gtk::Window& w) {
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w.gobj()));
        return gw && gdk_window_is_viewable(gw);
    }
    // The keyboard is taken when no other program can grab it.
    bool KeyboardTaken() { return !other_.CanGrabKeyboard(); }

    OtherClient other_;
    Gtk::Window window_;
    Gtk::Entry entry_;
    std::unique_ptr<X11Lockdown> lockdown_;
};

TEST_F(X11LockdownKeysTest, EachKeyFunctionTakesAndGivesBackTheKeyboard) {
    ShowKiosk();
    for (const KeyFunction& f : kKeyFunctions) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.invoke(*lockdown_, 0), 0);
        EXPECT_TRUE(KeyboardTaken());
        EXPECT_EQ(f.invoke(*lockdown_, 0), 0);
        EXPECT_TRUE(KeyboardTaken());
        EXPECT_EQ(f.invoke(*lockdown_, -1), 0);
        EXPECT_FALSE(KeyboardTaken());
        EXPECT_FALSE(lockdown_->KeyGroupDisabled());
    }
    EXPECT_EQ(lockdown_->calls.size(), 3 * std::size(kKeyFunctions));
    EXPECT_EQ(lockdown_->calls[6], "AltTab2_Enable_Disable(0,0)");
}

TEST_F(X11LockdownKeysTest, TheGroupStaysDisabledWhileAnyFunctionIsDisabled) {
    ShowKiosk();
    LockdownLibrary& l = *lockdown_;
    l.Keys_Enable_Disable(0);
    l.AltTab2_Enable_Disable(0, 0);
    l.Keys_Enable_Disable(-1);
    EXPECT_TRUE(KeyboardTaken());
    l.AltTab2_Enable_Disable(0, -1);
    EXPECT_FALSE(KeyboardTaken());

    // What the configuration window does when its key box is checked and unchecked.
    l.CtrlAltDel_Enable_Disable(0);
    l.TaskManager_Enable_Disable(0);
    l.TaskSwitching_Enable_Disable(0);
    l.AltTab2_Enable_Disable(0, 0);
    l.AltTab1_Enable_Disable(0);
    l.Keys_Enable_Disable(0);
    EXPECT_TRUE(KeyboardTaken());
    const std::vector<std::function<void()>> enable = {
        [&] { l.CtrlAltDel_Enable_Disable(-1); },    [&] { l.TaskManager_Enable_Disable(-1); },
        [&] { l.TaskSwitching_Enable_Disable(-1); }, [&] { l.AltTab2_Enable_Disable(0, -1); },
        [&] { l.AltTab1_Enable_Disable(-1); },       [&] { l.AltTab2_Enable_Disable(0, -1); },
    };
    for (const auto& step : enable) {
        step();
        EXPECT_TRUE(KeyboardTaken());
    }
    l.Keys_Enable_Disable(-1);
    EXPECT_FALSE(KeyboardTaken());
}

TEST_F(X11LockdownKeysTest, TheWindowManagersSwitchingKeysNoLongerReachIt) {
    ShowKiosk();
    other_.BindAltTab();
    auto altTabReachesTheManager = [&] {
        other_.TakeKeyPresses();
        Xdotool("key alt+Tab");
        int presses = 0;
        PumpUntil([&] { return (presses += other_.TakeKeyPresses()) > 0; }, 500);
        return presses > 0;
    };
    EXPECT_TRUE(altTabReachesTheManager());
    lockdown_->Keys_Enable_Disable(0);
    EXPECT_FALSE(altTabReachesTheManager());
    lockdown_->Keys_Enable_Disable(-1);
    EXPECT_TRUE(altTabReachesTheManager());
}

TEST_F(X11LockdownKeysTest, TypingStillReachesTheKioskAndItsOwnOtherWindows) {
    ShowKiosk();
    lockdown_->Keys_Enable_Disable(0);
    ASSERT_TRUE(KeyboardTaken());
    Type("abc");
    EXPECT_TRUE(PumpUntil([&] { return entry_.get_text() == "abc"; }))
        << "entry holds \"" << entry_.get_text() << "\"";

    // The configuration window and the editors it opens are modeless top-level windows of
    // their own; while one has the focus, typing goes there and not to the kiosk window.
    Gtk::Window settings;
    Gtk::Entry startUrl;
    settings.add(startUrl);
    settings.set_transient_for(window_);
    settings.show_all();
    ASSERT_TRUE(PumpUntil([&] { return Viewable(settings); }));
    Focus(settings);
    startUrl.grab_focus();
    Type("xyz");
    EXPECT_TRUE(PumpUntil([&] { return startUrl.get_text() == "xyz"; }))
        << "the other window holds \"" << startUrl.get_text() << "\"";
    EXPECT_EQ(entry_.get_text(), "abc");
    EXPECT_TRUE(KeyboardTaken());
    settings.hide();
}

TEST_F(X11LockdownKeysTest, ADialogAppearingWhileTheKeyboardIsTakenIsTypedIntoAndActive) {
    ShowKiosk();
    lockdown_->Keys_Enable_Disable(0);
    ASSERT_TRUE(KeyboardTaken());
    ASSERT_TRUE(PumpUntil([&] { return window_.is_active(); }));

    // The login dialog of the administrator: shown, nothing more; without a window
    // manager the program gives it the focus itself.
    Gtk::Window dialog;
    Gtk::Entry password;
    dialog.add(password);
    dialog.set_transient_for(window_);
    dialog.show_all();
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(dialog); }));
    // The toolkit agrees, so the box shows its text cursor and assistive technology
    // names the dialog as the active window.
    EXPECT_TRUE(PumpUntil([&] { return dialog.is_active() && !window_.is_active(); }))
        << "dialog active " << dialog.is_active() << ", kiosk window active "
        << window_.is_active();
    Type("secret");
    EXPECT_TRUE(PumpUntil([&] { return password.get_text() == "secret"; }))
        << "the dialog holds \"" << password.get_text() << "\", the kiosk \"" << entry_.get_text()
        << "\"";
    EXPECT_EQ(entry_.get_text(), "");
    EXPECT_TRUE(KeyboardTaken());

    // Gone: the kiosk window has the focus and the keyboard again.
    dialog.hide();
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(window_); }));
    EXPECT_TRUE(PumpUntil([&] { return KeyboardTaken() && window_.is_active(); }));
    Type("abc");
    EXPECT_TRUE(PumpUntil([&] { return entry_.get_text() == "abc"; }))
        << "entry holds \"" << entry_.get_text() << "\"";
}

TEST_F(X11LockdownKeysTest, TheKeyboardIsTakenWhenTheWindowAppearsAndTakenAgainWhenLost) {
    // Disabled before the window is shown: taken as soon as it maps.
    lockdown_->Keys_Enable_Disable(0);
    EXPECT_FALSE(KeyboardTaken());
    ShowKiosk();
    EXPECT_TRUE(PumpUntil([&] { return KeyboardTaken(); }));

    // Unmapping ends the grab on the server; mapping again brings it back.
    window_.hide();
    EXPECT_TRUE(PumpUntil([&] { return !KeyboardTaken(); }));
    ShowKiosk();
    EXPECT_TRUE(PumpUntil([&] { return KeyboardTaken(); }));

    // A menu of our own takes the keyboard over while it is open, undisturbed, and gives
    // it up when it closes; the kiosk takes it back. The menu grabs with the time of the
    // click that opened it, which may lie before the kiosk's last look at its grab.
    Gtk::Window menu(Gtk::WINDOW_POPUP);
    Gtk::Entry menuEntry;
    menu.add(menuEntry);
    menu.show_all();
    ASSERT_TRUE(PumpUntil([&] { return Viewable(menu); }));
    menuEntry.grab_focus();
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = gdk_display_get_default_seat(display);
    std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> click(gdk_event_new(GDK_BUTTON_PRESS),
                                                               &gdk_event_free);
    click->button.window = GDK_WINDOW(g_object_ref(window_.get_window()->gobj()));
    click->button.time = gdk_x11_get_server_time(window_.get_window()->gobj());
    gdk_event_set_device(click.get(), gdk_seat_get_pointer(seat));
    PumpFor(600);
    ASSERT_EQ(gdk_seat_grab(seat, menu.get_window()->gobj(), GDK_SEAT_CAPABILITY_ALL, FALSE,
                            nullptr, click.get(), nullptr, nullptr),
              GDK_GRAB_SUCCESS);
    PumpFor(700);
    Type("m");
    EXPECT_TRUE(PumpUntil([&] { return menuEntry.get_text() == "m"; }))
        << "the menu holds \"" << menuEntry.get_text() << "\", the kiosk \"" << entry_.get_text()
        << "\"";
    EXPECT_EQ(entry_.get_text(), "");
    gdk_seat_ungrab(seat);
    menu.hide();
    EXPECT_TRUE(PumpUntil([&] { return KeyboardTaken(); }, 2000));

    lockdown_->Keys_Enable_Disable(-1);
    EXPECT_FALSE(KeyboardTaken());
    PumpFor(400);
    EXPECT_FALSE(KeyboardTaken());
}

}  // namespace
}  // namespace vz
