#include "winctl/WindowManagement.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ProgramState.h"
#include "UiTestSupport.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "kiosk/frmChangePassword.h"
#include "kiosk/frmLogin.h"
#include "kiosk/frmReg.h"
#include "winctl/MessageBox.h"

// Xlib's macros (None, Bool, Status) clash with gtkmm and GoogleTest names, so it comes last.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace vz {
namespace {

using test::PumpUntil;
using test::RectOf;

std::set<GtkWindow*> ShownToplevels() {
    std::set<GtkWindow*> shown;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        if (gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL &&
            gtk_widget_get_mapped(GTK_WIDGET(w))) {
            shown.insert(w);
        }
    }
    g_list_free(all);
    return shown;
}

std::string Describe(const ScreenRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// What happened to a modal dialog while it ran.
struct ModalRun {
    std::string title;      // the dialog's title
    bool focused = false;   // it held the X input focus
    bool timedOut = false;  // it never did, or the key did not close it: it was hidden
};

// Runs `modal`, which shows a dialog and returns once the dialog is answered. Meanwhile
// waits for a new window to hold the keyboard focus and presses `key` through the X
// server, as a person at the keyboard would. A dialog that never gets the focus, or that
// the key does not close, is hidden after the time limit, so that `modal` returns.
ModalRun RunAndAnswerByKey(const std::string& key, const std::function<void()>& modal) {
    ModalRun run;
    const std::set<GtkWindow*> before = ShownToplevels();
    const gint64 end = g_get_monotonic_time() + gint64{15} * G_USEC_PER_SEC;
    GtkWindow* dialog = nullptr;
    bool keySent = false;
    sigc::connection poll = Glib::signal_timeout().connect(
        [&] {
            if (!dialog) {
                for (GtkWindow* w : ShownToplevels()) {
                    if (!before.count(w)) {
                        dialog = w;
                    }
                }
            }
            if (dialog && !keySent && winctl::HasInputFocus(*Glib::wrap(dialog))) {
                run.focused = true;
                const char* title = gtk_window_get_title(dialog);
                run.title = title ? title : "";
                keySent = true;
                test::Xdotool("key " + key);
            }
            if (g_get_monotonic_time() > end) {
                run.timedOut = true;
                if (dialog) {
                    gtk_widget_hide(GTK_WIDGET(dialog));
                }
                return false;
            }
            return true;
        },
        20);
    modal();
    poll.disconnect();
    return run;
}

// A main window as the kiosk's: its bands along the top, an address box below them, at
// the top left corner of the screen; and the administration windows. The display has no
// window manager.
class WindowManagementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(winctl::WindowManagerRunning());
        bands_.set_size_request(-1, kBandsHeight);
        layout_.pack_start(bands_, Gtk::PACK_SHRINK);
        layout_.pack_start(address_, Gtk::PACK_SHRINK);
        main_.add(layout_);
        main_.set_title("Main");
        main_.set_default_size(1200, 900);
        main_.move(0, 0);
        winctl::SetMainWindow(&main_, &bands_);
        main_.show_all();
        ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(main_); }));
        ASSERT_TRUE(SaveAdminPassword("Secret1"));
        winctl::ResetDialogSeams();
    }
    void TearDown() override {
        login_.hide();
        change_.hide();
        reg_.hide();
        main_.hide();
        test::PumpFor(50);
        winctl::SetMainWindow(nullptr, nullptr);
        winctl::ResetDialogSeams();
    }

    ScreenRect BandsRect() {
        ScreenRect r = RectOf(main_);
        r.height = bands_.get_allocated_height();
        return r;
    }

    // Where the pointer must go to click into the middle of the widget.
    static std::string MiddleOf(Gtk::Widget& widget) {
        int x = 0;
        int y = 0;
        widget.get_window()->get_origin(x, y);
        const Gtk::Allocation a = widget.get_allocation();
        return std::to_string(x + a.get_x() + a.get_width() / 2) + " " +
               std::to_string(y + a.get_y() + a.get_height() / 2);
    }

    static constexpr int kBandsHeight = 90;
    test::ScopedProgramState state_;
    Gtk::Window main_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box bands_;
    Gtk::Entry address_;
    frmChangePassword change_;
    frmReg reg_{"/opt/vavivizodure/vavivizodure", (state_.Dir() / "autostart").string()};
    frmLogin login_{change_, reg_};
};

TEST_F(WindowManagementTest, AModelessDialogTakesTheFocusForTypingAndGivesItBack) {
    login_.OpenAdministrative(&main_);
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(login_); }));
    EXPECT_TRUE(PumpUntil([&] { return login_.is_active(); }));
    ASSERT_TRUE(test::Xdotool("type --delay 20 Secret"));
    EXPECT_TRUE(PumpUntil([&] { return login_.txtPassword.get_text() == "Secret"; }))
        << "the dialog holds \"" << login_.txtPassword.get_text() << "\", the main window \""
        << address_.get_text() << "\"";
    EXPECT_EQ(address_.get_text(), "");

    login_.cmdCancel.clicked();
    EXPECT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(main_); }));
    ASSERT_TRUE(test::Xdotool("type --delay 20 kiosk"));
    EXPECT_TRUE(PumpUntil([&] { return address_.get_text() == "kiosk"; }));

    // From one dialog to the next: the change dialog takes over, the main window keeps
    // nothing in between.
    login_.Open(&main_);
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(login_); }));
    login_.cmdChange.clicked();
    EXPECT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(change_); }));
    ASSERT_TRUE(test::Xdotool("type --delay 20 Secret1"));
    EXPECT_TRUE(PumpUntil([&] { return change_.txtPasswordOld.get_text() == "Secret1"; }));
    change_.cmdCancel.clicked();
    EXPECT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(main_); }));
}

TEST_F(WindowManagementTest, ModalDialogsTakeTheFocusAndGiveItBackToTheirOwner) {
    struct Case {
        const char* what;
        Gtk::Window* owner;  // where the focus must come back to
        const char* key;     // the key that answers the dialog
        std::function<void(bool& answered)> run;
    };
    const Case cases[] = {
        {"a message box of the main window", &main_, "Return",
         [&](bool& answered) {
             answered =
                 winctl::ShowMessageBox("Proceed?", &main_, mb::kOkCancel, "Question") == mb::kIdOk;
         }},
        {"a message box of a dialog", &login_, "Return",
         [&](bool& answered) {
             answered = winctl::ShowMessageBox("Invalid Password, try again!", &login_,
                                               mb::kOkCancel, "Login") == mb::kIdOk;
         }},
        {"the toolkit's own page setup dialog", &main_, "Escape",
         [&](bool& answered) {
             GtkPageSetup* setup = gtk_print_run_page_setup_dialog(main_.gobj(), nullptr, nullptr);
             answered = setup != nullptr;
             if (setup) {
                 g_object_unref(setup);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != &main_) {
            c.owner->set_transient_for(main_);
            c.owner->show();
            ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(*c.owner); }));
        }
        bool answered = false;
        const ModalRun run = RunAndAnswerByKey(c.key, [&] { c.run(answered); });
        EXPECT_TRUE(run.focused);
        EXPECT_FALSE(run.timedOut) << run.title;
        EXPECT_TRUE(answered) << run.title;
        EXPECT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(*c.owner); }));
        if (c.owner != &main_) {
            c.owner->hide();
            EXPECT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(main_); }));
        }
    }
}

TEST_F(WindowManagementTest, AClickFocusesAWindowAndTheMainWindowStaysBeneath) {
    login_.OpenAdministrative(&main_);
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(login_); }));

    ASSERT_TRUE(test::Xdotool("mousemove " + MiddleOf(address_) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(main_); }));
    ASSERT_TRUE(test::Xdotool("type --delay 20 typed"));
    EXPECT_TRUE(PumpUntil([&] { return address_.get_text() == "typed"; }));
    EXPECT_EQ(login_.txtPassword.get_text(), "");

    // The dialog is still in sight above the main window, where a click brings it back.
    Display* dpy = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count));
    std::vector<Window> stack(children, children + count);  // bottom to top
    XFree(children);
    auto level = [&](Gtk::Window& w) {
        return std::find(stack.begin(), stack.end(),
                         gdk_x11_window_get_xid(w.get_window()->gobj())) -
               stack.begin();
    };
    EXPECT_GT(level(login_), level(main_));

    ASSERT_TRUE(test::Xdotool("mousemove " + MiddleOf(login_.txtPassword) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(login_); }));
    ASSERT_TRUE(test::Xdotool("type --delay 20 Sec"));
    EXPECT_TRUE(PumpUntil([&] { return login_.txtPassword.get_text() == "Sec"; }));
}

TEST_F(WindowManagementTest, ShownWindowsLeaveTheBandsInSightAndFitTheScreen) {
    const ScreenRect monitor = test::MonitorRect();
    struct Case {
        const char* what;
        int width, height;
        bool withOwner;
    } cases[] = {
        {"a window the toolkit puts at the top left corner", 400, 300, false},
        {"a dialog of the main window", 500, 200, true},
        {"a window taller than the screen", 300, 3000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gtk::Window window;
        window.set_default_size(c.width, c.height);
        if (c.withOwner) {
            window.set_transient_for(main_);
        }
        window.show();
        ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(window); }));
        auto placed = [&] {
            const ScreenRect r = RectOf(window);
            return !r.Overlaps(BandsRect()) && monitor.Contains(r);
        };
        EXPECT_TRUE(PumpUntil(placed))
            << Describe(RectOf(window)) << " against the bands " << Describe(BandsRect());
        window.hide();
        EXPECT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(main_); }));
    }

    // The toolkit centres the login dialog on the main window; it stays there.
    login_.OpenAdministrative(&main_);
    ASSERT_TRUE(PumpUntil([&] { return winctl::HasInputFocus(login_); }));
    EXPECT_FALSE(RectOf(login_).Overlaps(BandsRect())) << Describe(RectOf(login_));
}

}  // namespace
}  // namespace vz
