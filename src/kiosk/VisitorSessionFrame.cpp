/*
 * Builds the "Visitor sessions" part of the configuration window as a three-column grid of labels,
 * spin buttons and check boxes. Show copies a VisitorSessionSettings into the controls. Values
 * reads them back, taking each number from the spin button's text.
 */
#include "kiosk/VisitorSessionFrame.h"

#include <atkmm/object.h>

namespace vz {

namespace {

// Whole seconds from 0 to kMaxSessionSeconds. The arrows step by 1 and page keys by 60. Numeric
// mode keeps letters out of the box.
void SetUpSeconds(Gtk::SpinButton& spin, const char* accessibleName) {
    spin.set_range(0, kMaxSessionSeconds);
    spin.set_increments(1, 60);
    spin.set_digits(0);
    spin.set_numeric(true);
    spin.set_width_chars(6);
    // A typed number counts when the window stores it, even before the box is left.
    spin.set_update_policy(Gtk::UPDATE_IF_VALID);
    // Gives the spin button a name for assistive technology. Its visible labels are separate
    // widgets in the grid.
    spin.get_accessible()->set_name(accessibleName);
}

}  // namespace

// Lays out label, seconds box and unit label in each timing row. The check boxes span columns
// beneath them.
VisitorSessionFrame::VisitorSessionFrame() {
    set_label("Visitor sessions");
    lblIdle_.set_text("End the session after");
    lblIdleUnit_.set_text("seconds without input (0: never)");
    lblWarning_.set_text("Warn the visitor");
    lblWarningUnit_.set_text("seconds before it ends");
    lblHang_.set_text("Replace a hanging page after");
    lblHangUnit_.set_text("seconds (0: never)");
    lblRemove_.set_text("When a session ends, remove:");
    SetUpSeconds(txtIdleSeconds, "Idle seconds");
    SetUpSeconds(txtWarningSeconds, "Warning seconds");
    SetUpSeconds(txtHangSeconds, "Hang seconds");
    chkEndSessionButton.set_label("Show an \"End session\" button on the toolbar");
    chkClearWebsiteData.set_label("Cookies, site storage and cached pages");
    chkClearHistory.set_label("Visited pages");
    chkClearDownloads.set_label("Download list and downloaded files");
    chkClearFindKeywords.set_label("Find keywords");
    // Left-aligns every label so the texts line up in their column.
    for (Gtk::Label* label : {&lblIdle_, &lblIdleUnit_, &lblWarning_, &lblWarningUnit_, &lblRemove_,
                              &lblHang_, &lblHangUnit_}) {
        label->set_xalign(0);
    }
    grid_.set_border_width(6);
    grid_.set_row_spacing(4);
    grid_.set_column_spacing(6);
    grid_.attach(lblIdle_, 0, 0);
    grid_.attach(txtIdleSeconds, 1, 0);
    grid_.attach(lblIdleUnit_, 2, 0);
    grid_.attach(lblWarning_, 0, 1);
    grid_.attach(txtWarningSeconds, 1, 1);
    grid_.attach(lblWarningUnit_, 2, 1);
    // The button option and the "remove" heading span all three columns.
    grid_.attach(chkEndSessionButton, 0, 2, 3, 1);
    grid_.attach(lblRemove_, 0, 3, 3, 1);
    // Each clear option pair shares a row: one option spans columns 0–1 and the other sits in
    // column 2.
    grid_.attach(chkClearWebsiteData, 0, 4, 2, 1);
    grid_.attach(chkClearHistory, 2, 4);
    grid_.attach(chkClearDownloads, 0, 5, 2, 1);
    grid_.attach(chkClearFindKeywords, 2, 5);
    grid_.attach(lblHang_, 0, 6);
    grid_.attach(txtHangSeconds, 1, 6);
    grid_.attach(lblHangUnit_, 2, 6);
    add(grid_);
    // Starts every control at the values a default-built VisitorSessionSettings holds, until the
    // window calls Show with stored ones.
    Show(VisitorSessionSettings{});
}

// Sets all eight controls from the values. No other state is kept.
void VisitorSessionFrame::Show(const VisitorSessionSettings& values) {
    txtIdleSeconds.set_value(values.idleResetSeconds);
    txtWarningSeconds.set_value(values.idleWarningSeconds);
    chkEndSessionButton.set_active(values.endSessionButton);
    chkClearWebsiteData.set_active(values.clearWebsiteData);
    chkClearHistory.set_active(values.clearHistory);
    chkClearDownloads.set_active(values.clearDownloads);
    chkClearFindKeywords.set_active(values.clearFindKeywords);
    txtHangSeconds.set_value(values.hangRecoverySeconds);
}

VisitorSessionSettings VisitorSessionFrame::Values() const {
    // The spin buttons' text, not their value: a number typed and not yet confirmed with
    // Enter is what the administrator sees and means.
    auto seconds = [](const Gtk::SpinButton& spin) {
        // ParseSessionSeconds gets the raw text together with the spin button's current integer
        // value.
        return ParseSessionSeconds(spin.get_text().raw(), spin.get_value_as_int());
    };
    VisitorSessionSettings values;
    values.idleResetSeconds = seconds(txtIdleSeconds);
    values.idleWarningSeconds = seconds(txtWarningSeconds);
    values.endSessionButton = chkEndSessionButton.get_active();
    values.clearWebsiteData = chkClearWebsiteData.get_active();
    values.clearHistory = chkClearHistory.get_active();
    values.clearDownloads = chkClearDownloads.get_active();
    values.clearFindKeywords = chkClearFindKeywords.get_active();
    // The hang time is read last, matching its place in the bottom grid row.
    values.hangRecoverySeconds = seconds(txtHangSeconds);
    return values;
}

}  // namespace vz
