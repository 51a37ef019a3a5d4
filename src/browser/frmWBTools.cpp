/*
 * Tool commands of the main window. ConnectToolCommands binds four menu items by name to click
 * handlers. The cache, thumbnails and magnifier handlers open tool windows held in the AppForms
 * registry, while the about box is owned by the main window itself. The thumbnails window is shown
 * first and then filled while an hourglass covers both windows. UnloadToolWindows unloads the
 * registered tool windows and drops the about box.
 */
#include <gdkmm/cursor.h>
#include <glibmm/main.h>

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "tools/frmAbout.h"
#include "tools/frmCacheCookies.h"
#include "tools/frmMagnifier.h"
#include "tools/frmThumbs.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmWB";

// The hourglass over a window while a long step runs; the old pointer comes back however
// the step ends.
class HourglassOver {
  public:
    // Only windows that have a GDK window get the hourglass; a null or unrealized one is skipped,
    // and only the windows changed are restored.
    explicit HourglassOver(std::initializer_list<Gtk::Window*> windows) {
        for (Gtk::Window* window : windows) {
            if (window && window->get_window()) {
                Glib::RefPtr<Gdk::Window> gdk = window->get_window();
                gdk->set_cursor(Gdk::Cursor::create(gdk->get_display(), Gdk::WATCH));
                windows_.push_back(gdk);
            }
        }
        // The pointer changes when the display hears of it, before the long step.
        if (!windows_.empty()) {
            windows_.front()->get_display()->flush();
        }
    }
    // Each changed window's own cursor is cleared, so it shows the pointer it inherits.
    ~HourglassOver() {
        for (auto& window : windows_) {
            window->set_cursor();
        }
    }
    HourglassOver(const HourglassOver&) = delete;
    HourglassOver& operator=(const HourglassOver&) = delete;

  private:
    std::vector<Glib::RefPtr<Gdk::Window>> windows_;
};

}  // namespace

void frmWB::ConnectToolCommands() {
    const std::pair<const char*, void (frmWB::*)()> commands[] = {
        {"mnuCacheCookie", &frmWB::mnuCacheCookie_Click},
        {"mnuViewThumbs", &frmWB::mnuViewThumbs_Click},
        {"mnuMagnifier", &frmWB::mnuMagnifier_Click},
        {"mnuWBHelpAbout", &frmWB::mnuWBHelpAbout_Click},
    };
    for (const auto& [name, handler] : commands) {
        // A name with no menu item is skipped.
        if (Gtk::MenuItem* item = items[name]) {
            item->signal_activate().connect(sigc::mem_fun(*this, handler));
        }
    }
}

void frmWB::mnuCacheCookie_Click() {
    FormGuard(kForm, "mnuCacheCookie_Click", [&] {
        if (frmCacheCookies* window = AppForms().cacheCookies) {
            window->Open(this, control_, [this] { return currentBrowserId_; });
        }
    });
}

// Browser ids in tab order, one per tab; the item data is passed as stored even when it is below
// 1.
std::vector<int> frmWB::TabBrowserIds() {
    std::vector<int> ids;
    for (int i = 0; i < tabs_.Count(); ++i) {
        ids.push_back(static_cast<int>(tabs_.ItemData(i)));
    }
    return ids;
}

void frmWB::mnuViewThumbs_Click() {
    FormGuard(kForm, "mnuViewThumbs_Click", [&] {
        frmThumbs* thumbs = AppForms().thumbs;
        if (!thumbs) {
            return;
        }
        // Set on each open, so the thumbnails window selects tabs through this window's
        // ChangeTabSelection.
        thumbs->onSelectTab = [this](int index) { ChangeTabSelection(index); };
        // Shown before the hourglass is made, so the thumbnails window has a GDK window to take
        // it. The hourglass lasts to the end of the lambda and so covers the drawing calculation.
        thumbs->ShowOwned(this);
        HourglassOver hourglass{this, thumbs};
        thumbs->CalculateDrawingDimensions(control_, TabBrowserIds(), tabs_.Selection());
    });
}

void frmWB::mnuMagnifier_Click() {
    FormGuard(kForm, "mnuMagnifier_Click", [&] {
        if (frmMagnifier* magnifier = MagnifierWindow()) {
            magnifier->ShowOwned(this);
        }
    });
}

void frmWB::mnuWBHelpAbout_Click() {
    FormGuard(kForm, "mnuWBHelpAbout_Click", [&] {
        // A visible about box is brought forward instead of a second one being made; a hidden one
        // is replaced.
        if (aboutBox_ && aboutBox_->get_visible()) {
            winctl::FocusWindow(*aboutBox_);
            return;
        }
        aboutBox_ = std::make_unique<frmAbout>(appFolder_);
        // Dropped once its own handler has returned.
        aboutBox_->onUnload = [this] {
            // Resetting inside onUnload would destroy the box while its own handler runs.
            // track_obj drops the idle slot if this window is gone first.
            Glib::signal_idle().connect_once(sigc::track_obj([this] { aboutBox_.reset(); }, *this));
        };
        aboutBox_->set_transient_for(*this);
        aboutBox_->show();
        winctl::FocusWindow(*aboutBox_);
    });
}

void frmWB::UnloadToolWindows() {
    AppFormsRegistry& forms = AppForms();
    if (forms.cacheCookies) {
        forms.cacheCookies->Form_Unload();
    }
    if (forms.thumbs) {
        forms.thumbs->Form_Unload();
    }
    if (forms.magnifier) {
        forms.magnifier->Form_Unload();
    }
    aboutBox_.reset();
}

}  // namespace vz
