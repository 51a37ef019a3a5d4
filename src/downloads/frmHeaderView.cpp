/*
 * Runs the header viewer window: Open loads it once, turns the given control's header events on
 * and shows it. AddHeaders passes entries to the log only while the window is loaded and visible.
 * Form_QueryUnload, reached from the close box and the Close button, turns the events off, empties
 * the log and hides the window. The log view keeps to its newest line through the followEnd_ flag,
 * which tracks the scroll position.
 */
#include "downloads/frmHeaderView.h"

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmHeaderView";
}  // namespace

frmHeaderView::frmHeaderView() {
    set_title("Request and Response Headers");
    set_default_size(720, 480);
    signal_delete_event().connect([this](GdkEventAny*) {
        Form_QueryUnload();
        // Returning true stops the default handling, so the window is not destroyed and is only
        // hidden.
        return true;
    });
}

frmHeaderView::~frmHeaderView() {
    Form_Unload();
}

void frmHeaderView::Form_Load() {
    if (loaded_) {
        return;
    }
    FormGuard(kForm, "Form_Load", [&] {
        // Set before anything is built, so a repeated call returns at once and the widgets are not
        // added twice.
        loaded_ = true;
        txtLog.set_buffer(log_.Buffer());
        txtLog.set_editable(false);
        txtLog.set_monospace(true);
        txtLog.set_wrap_mode(Gtk::WRAP_NONE);
        scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        scroller_.add(txtLog);
        // The log follows its newest entry while it is scrolled to the end; a reader who
        // scrolled up to an older entry stays there.
        Glib::RefPtr<Gtk::Adjustment> vertical = scroller_.get_vadjustment();
        vertical->signal_value_changed().connect([this, vertical] {
            // True when the view is within one unit of the bottom: upper 1000 and page 200 give
            // true at a value of 799, since 799 + 200 >= 999.
            followEnd_ =
                vertical->get_value() + vertical->get_page_size() >= vertical->get_upper() - 1;
        });
        // Fires when the range changes, as when new text grows upper; the view jumps to the end
        // only while it was following.
        vertical->signal_changed().connect([this, vertical] {
            if (followEnd_) {
                vertical->set_value(vertical->get_upper() - vertical->get_page_size());
            }
        });
        scroller_.set_hexpand(true);
        scroller_.set_vexpand(true);
        layout_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
        cmdClose.set_halign(Gtk::ALIGN_END);
        cmdClose.set_margin_top(4);
        cmdClose.set_margin_bottom(4);
        cmdClose.set_margin_end(4);
        cmdClose.signal_clicked().connect([this] { Form_QueryUnload(); });
        layout_.pack_start(cmdClose, Gtk::PACK_SHRINK);
        add(layout_);
        layout_.show_all();
    });
}

void frmHeaderView::Form_Unload() {
    IgnoringErrors([&] {
        // Cleared after switching off, so a second unload does not call the control again.
        if (control_) {
            control_->EnableHeaderEvents(false);
            control_ = nullptr;
        }
        log_.Clear();
    });
}

void frmHeaderView::Open(Gtk::Window* owner, BrowserControl& control) {
    FormGuard(kForm, "Open", [&] {
        Form_Load();
        // An open viewer keeps its current control; the events are not switched on a second time.
        if (get_visible()) {
            winctl::FocusWindow(*this);
            return;
        }
        // Kept so that closing can switch the same control's events off.
        control_ = &control;
        control.EnableHeaderEvents(true);
        if (owner) {
            set_transient_for(*owner);
        }
        show();
        winctl::FocusWindow(*this);
    });
}

void frmHeaderView::Form_QueryUnload() {
    FormGuard(kForm, "Form_QueryUnload", [&] {
        if (control_) {
            control_->EnableHeaderEvents(false);
        }
        log_.Clear();
        hide();
        // The main window may be absent, and then no window gets the focus.
        if (frmWB* wb = AppForms().wb) {
            winctl::FocusWindow(*wb);
        }
    });
}

void frmHeaderView::AddHeaders(const std::string& text) {
    FormGuard(kForm, "AddHeaders", [&] {
        if (!loaded_ || !get_visible()) {
            return;
        }
        log_.AddHeaders(text);
    });
}

}  // namespace vz
