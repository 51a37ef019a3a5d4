/*
 * Builds and runs the popup prompt, a modal dialog with a source label and four buttons that map
 * to the tags "a", "A", "b" and "B". ShowModal clears the tag, shows the dialog and lets the test
 * hook answer. It then spins the default main context until the dialog is hidden. A button click
 * sets the tag and hides the dialog, which ends that loop, and the caller then reads Tag(). The
 * close box clears the tag before hiding.
 */
#include "popups/frmPopUpBlocker.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/buttonbox.h>

#include "core/modMain.h"

namespace vz {

// A function-local static, so it exists before any dialog and is shared by all of them; an empty
// function means no hook.
std::function<void(frmPopUpBlocker&)>& frmPopUpBlocker::OnShownForTests() {
    static std::function<void(frmPopUpBlocker&)> hook;
    return hook;
}

frmPopUpBlocker::frmPopUpBlocker() {
    set_title("Pop Up Alert............");
    set_modal(true);
    set_resizable(false);
    set_keep_above(true);
    lblSrc1.set_text("Source: HTTP://");
    lblSrc1.set_line_wrap(true);
    lblSrc1.set_max_width_chars(60);
    lblSrc1.set_margin_top(12);
    lblSrc1.set_margin_bottom(12);
    lblSrc1.set_margin_start(12);
    lblSrc1.set_margin_end(12);
    get_content_area()->pack_start(lblSrc1, Gtk::PACK_EXPAND_WIDGET);
    static const char* const kCaptions[] = {"Allow", "Allow always", "Block", "Block always"};
    static const char* const kTips[] = {
        "Allow popup this time", "Adds domain to allowed list and displays popup",
        "Blocks popup this time", "Adds domain to disallowed list and blocks popup"};
    auto* row = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    row->set_spacing(6);
    row->set_margin_bottom(12);
    // Button i gets caption i, tip i and, through cmdResult_Click(i), tag i, so the three arrays
    // must stay in the same order.
    for (int i = 0; i < 4; ++i) {
        Gtk::Button& b = cmdResult[static_cast<std::size_t>(i)];
        b.set_label(kCaptions[i]);
        b.set_tooltip_text(kTips[i]);
        b.signal_clicked().connect([this, i] { cmdResult_Click(i); });
        row->pack_start(b);
    }
    get_content_area()->pack_start(*row, Gtk::PACK_SHRINK);
    get_content_area()->show_all();
    // The close box means "no answer".
    signal_delete_event().connect([this](GdkEventAny*) {
        tag_.clear();
        hide();
        // Returning true stops the default handler, so the dialog is hidden rather than destroyed
        // and can be shown again.
        return true;
    });
}

void frmPopUpBlocker::cmdResult_Click(int index) {
    FormGuard("frmPopUpBlocker", "cmdResult_Click", [&] {
        static const char* const kTags[] = {"a", "A", "b", "B"};
        // An index outside 0..3 leaves the tag unchanged but still hides the dialog.
        if (index >= 0 && index < 4) {
            tag_ = kTags[index];
        }
        hide();
    });
}

void frmPopUpBlocker::ShowModal(Gtk::Window* owner) {
    // Cleared so that an answer from an earlier showing is never returned.
    tag_.clear();
    if (owner) {
        set_transient_for(*owner);
    }
    show();
    present();
    // Runs with the dialog visible; if the hook clicks a button, the dialog is hidden and the loop
    // below never iterates.
    if (OnShownForTests()) {
        OnShownForTests()(*this);
    }
    // A nested loop, as a modal dialog runs; events of the browsers go on arriving.
    while (get_visible()) {
        // iteration(true) blocks until an event is dispatched, so the loop sleeps rather than
        // spins.
        Glib::MainContext::get_default()->iteration(true);
    }
}

}  // namespace vz
