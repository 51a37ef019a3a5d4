// The end of a visitor's session: by the idle countdown or the "End session" button, the
// kiosk forgets the visitor and shows the start page, ready for the next one.

#include "browser/frmWBSession.h"

#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/cssprovider.h>

#include <filesystem>

#include "browser/AppForms.h"
#include "browser/MainWindowTexts.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "popups/frmPopup.h"
#include "popups/frmPopup2.h"
#include "tools/FindKeywords.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

constexpr const char* kForm = "frmWB";
// The main toolbar's "End session" button.
constexpr int kEndSessionCommand = 1010;
// How often the countdown is looked at: often enough that the notice changes its number
// on time, rarely enough to cost nothing.
constexpr unsigned kTickMs = 250;

// The watch that the program's input reaches; there is one main window.
SessionWatch* inputWatch = nullptr;

bool IsInputEvent(const GdkEvent* event) {
    switch (event->type) {
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_MOTION_NOTIFY:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
            // Events the program sends itself are nobody's input.
            return !event->any.send_event;
        default:
            return false;
    }
}

// Every event of the program passes here before GTK hands it to a widget, whichever
// window (a web view's included) and whichever main loop (a dialog's included) it
// reaches. Watching the windows' own event signals would miss what a web view or a
// dialog consumes first.
void OnAnyEvent(GdkEvent* event, gpointer) {
    if (inputWatch && IsInputEvent(event)) {
        inputWatch->Input();
    }
    gtk_main_do_event(event);
}

// What GTK does with an event when nobody watches.
void PassOn(GdkEvent* event, gpointer) {
    gtk_main_do_event(event);
}

}  // namespace

// ---- The idle watch ----------------------------------------------------------------------

SessionWatch::SessionWatch(Gtk::Overlay& overlay, std::function<void()> endSession)
    : endSession_(std::move(endSession)) {
    noticeText_.set_line_wrap(true);
    noticeText_.set_max_width_chars(60);
    noticeText_.set_justify(Gtk::JUSTIFY_CENTER);
    notice_.set_halign(Gtk::ALIGN_CENTER);
    notice_.set_valign(Gtk::ALIGN_CENTER);
    notice_.set_name("vz-idle-notice");
    notice_.pack_start(noticeText_, Gtk::PACK_SHRINK);
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "#vz-idle-notice { background-color: #fff8d0; color: #000000; padding: 24px; "
        "border: 2px solid #806000; border-radius: 6px; font-size: 150%; }");
    notice_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The window's show_all must not show it.
    notice_.set_no_show_all(true);
    noticeText_.show();
    overlay.add_overlay(notice_);
}

SessionWatch::~SessionWatch() {
    timer_.disconnect();
    if (hooked_) {
        inputWatch = nullptr;
        gdk_event_handler_set(PassOn, nullptr, nullptr);
    }
}

void SessionWatch::Configure(const VisitorSessionSettings& settings, IdleCountdown::Now now) {
    timer_.disconnect();
    HideNotice();
    countdown_ = std::make_unique<IdleCountdown>(settings.idleResetSeconds,
                                                 settings.idleWarningSeconds, std::move(now));
    if (!countdown_->Enabled()) {
        return;
    }
    if (!hooked_) {
        gdk_event_handler_set(OnAnyEvent, nullptr, nullptr);
        hooked_ = true;
    }
    inputWatch = this;
    timer_ = Glib::signal_timeout().connect(
        [this] {
            Tick();
            return true;
        },
        kTickMs);
}

void SessionWatch::Input() {
    if (!countdown_ || ending) {
        return;
    }
    countdown_->Input();
    if (notice_.get_visible()) {
        HideNotice();
    }
}

void SessionWatch::SessionEnded() {
    ending = false;
    HideNotice();
    if (countdown_) {
        countdown_->SessionEnded();
    }
}

void SessionWatch::Tick() {
    if (!countdown_ || ending) {
        return;
    }
    const IdleCountdown::State state = countdown_->Poll();
    switch (state.phase) {
        case IdleCountdown::Phase::kWarning:
            ShowNotice(state.secondsLeft);
            break;
        case IdleCountdown::Phase::kExpired:
            HideNotice();
            endSession_();
            break;
        default:
            HideNotice();
            break;
    }
}

void SessionWatch::ShowNotice(int secondsLeft) {
    const std::string text = IdleNoticeText(secondsLeft);
    if (noticeText_.get_text() != text) {
        noticeText_.set_text(text);
    }
    notice_.show();
}

void SessionWatch::HideNotice() {
    notice_.hide();
}

// ---- The main window's part --------------------------------------------------------------

void frmWB::StartSessionWatch() {
    const VisitorSessionSettings settings = LoadVisitorSessionSettings(Settings());
    session_ = std::make_unique<SessionWatch>(pageOverlay_, [this] { EndVisitorSession(); });
    session_->Configure(settings, IdleCountdown::Clock::now);
    if (settings.idleResetSeconds > 0) {
        // Pointer moves over the bands count too, not only those over a page, which asks
        // for them itself.
        add_events(Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK | Gdk::TOUCH_MASK);
    }
    if (settings.endSessionButton) {
        auto* button = Gtk::manage(new Gtk::ToolButton());
        button->set_label(kEndSessionText);
        button->set_is_important(true);
        button->set_tooltip_text(kEndSessionText);
        button->signal_clicked().connect([this] { EndVisitorSession(); });
        bands_[1].append(*button);
        buttons_[kEndSessionCommand] = button;
    }
}

void frmWB::EndVisitorSession() {
    FormGuard(kForm, "EndVisitorSession", [&] {
        if (session_ && session_->ending) {
            return;
        }
        if (session_) {
            session_->ending = true;
        }
        HideOtherWindows();
        // The dialogs hidden above end their loops as this returns, one after the other;
        // their callers finish first, and the rest follows in the loop that remains.
        // A slot of the window's own, so that a window gone by then is not called.
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &frmWB::FinishVisitorSession));
    });
}

void frmWB::HideOtherWindows() {
    winctl::DismissOpenMessageBoxes();
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        g_object_ref(l->data);
    }
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* window = GTK_WIDGET(l->data);
        // Offscreen windows are drawing surfaces (page pictures), never seen.
        if (window == GTK_WIDGET(gobj()) || !gtk_widget_get_visible(window) ||
            GTK_IS_OFFSCREEN_WINDOW(window)) {
            continue;
        }
        // A menu (the main window's, a drop-down list's) is cancelled, so that its owner
        // knows it is gone; every other window is hidden, which ends a modal dialog's loop.
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (child && GTK_IS_MENU_SHELL(child)) {
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
        } else {
            gtk_widget_hide(window);
        }
    }
    g_list_free_full(toplevels, g_object_unref);
    // The popup and sandbox windows keep their browser: its page goes too.
    AppFormsRegistry& forms = AppForms();
    if (forms.popup) {
        forms.popup->NavToBlank();
    }
    if (forms.sandbox) {
        forms.sandbox->NavToBlank();
    }
}

void frmWB::FinishVisitorSession() {
    FormGuard(kForm, "FinishVisitorSession", [&] {
        const VisitorSessionSettings settings = LoadVisitorSessionSettings(Settings());
        // Every browser goes, the first one too: a fresh browser has no back list through
        // which the next visitor could return to this visitor's pages.
        for (int i = tabs_.Count() - 1; i >= 0; --i) {
            tabs_.DeleteTab(i);
        }
        for (BrowserId id : control_.BrowserIds()) {
            control_.RemoveBrowser(id);
        }
        currentBrowserId_ = 0;
        canGoBack_.assign(1, false);
        canGoForward_.assign(1, false);
        EnableNavButtons(false, false);
        comUrlAddress_.remove_all();
        status_.SetPartText(2, "");
        status_.SetPartText(3, "");

        // The clipboard and the selection may hold what the visitor copied or selected.
        for (GdkAtom selection : {GDK_SELECTION_CLIPBOARD, GDK_SELECTION_PRIMARY}) {
            Glib::RefPtr<Gtk::Clipboard> clipboard = Gtk::Clipboard::get(selection);
            clipboard->set_text("");
            clipboard->clear();
        }
        // Failures go to the journal only: a box would greet the next visitor.
        if (settings.clearWebsiteData && !control_.ClearWebsiteData()) {
            g_printerr(
                "vavivizodure: the website data of the last session could not be "
                "removed\n");
        }
        if (settings.clearHistory) {
            control_.ClearVisitedPages();
        }
        if (settings.clearDownloads) {
            if (frmDlManager* manager = AppForms().dlManager) {
                manager->ClearForNextVisitor();
            } else if (!Paths().downloadList.empty()) {
                // The manager is made when first opened; a list from an earlier run is
                // still the visitor's, so it goes without making the window for it.
                std::error_code ignored;
                std::filesystem::remove(Paths().downloadList, ignored);
            }
            // Empty when the download folder is one that holds the kiosk's own files:
            // nothing of a visitor's is there, and nothing there may go.
            const std::string folder = DownloadFolder();
            if (!folder.empty() && ClearFolderContents(folder) > 0) {
                g_printerr(
                    "vavivizodure: some files in the download folder %s could not be "
                    "removed\n",
                    folder.c_str());
            }
        }
        if (settings.clearFindKeywords) {
            ClearFindKeywords();
        }

        currentBrowserId_ = control_.AddBrowser();
        if (currentBrowserId_ < 0) {
            currentBrowserId_ = 0;
        }
        ShowStartTabs();
        if (currentBrowserId_ > 0) {
            control_.BringToFront(currentBrowserId_);
            control_.SetFocus(currentBrowserId_);
        }
        winctl::FocusWindow(*this);
    });
    if (session_) {
        session_->SessionEnded();
    }
}

}  // namespace vz
