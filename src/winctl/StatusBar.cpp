/*
 * Lays out a horizontal box of four left-aligned labels that end in an ellipsis when cut. The
 * first three have fixed widths of 100, 80 and 120 pixels, and the fourth stretches. Part 1's
 * label shares an inner box with a progress bar. Out-of-range part numbers are ignored. The
 * progress value is clamped and kept in percent_, so Progress returns the stored value rather than
 * reading the bar back.
 */
#include "winctl/StatusBar.h"

#include <algorithm>

namespace vz::winctl {

StatusBar::StatusBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2) {
    static const int kWidths[] = {100, 80, 120};
    for (int i = 0; i < 4; ++i) {
        Gtk::Label& label = parts_[static_cast<std::size_t>(i)];
        label.set_xalign(0.0f);
        label.set_ellipsize(Pango::ELLIPSIZE_END);
        // Part 3 gets no width request, because it is packed to expand into whatever room is left.
        if (i < 3) {
            label.set_size_request(kWidths[i], -1);
        }
    }
    pack_start(parts_[0], Gtk::PACK_SHRINK);
    // Part 1 holds the progress bar, inset as the window's design has it.
    part1_.set_size_request(kWidths[1], -1);
    progress_.set_margin_start(1);
    progress_.set_margin_top(2);
    progress_.set_margin_end(4);
    progress_.set_margin_bottom(4);
    progress_.set_valign(Gtk::ALIGN_CENTER);
    // no_show_all keeps show_all below from revealing the bar, and the hide after it keeps the bar
    // hidden until ShowProgress(true).
    progress_.set_no_show_all(true);
    part1_.pack_start(progress_, Gtk::PACK_EXPAND_WIDGET);
    part1_.pack_start(parts_[1], Gtk::PACK_SHRINK);
    pack_start(part1_, Gtk::PACK_SHRINK);
    pack_start(parts_[2], Gtk::PACK_SHRINK);
    pack_start(parts_[3], Gtk::PACK_EXPAND_WIDGET);
    show_all();
    progress_.hide();
}

void StatusBar::SetPartText(int part, const std::string& text) {
    // Parts outside 0…3 are skipped, and PartText returns an empty string for them.
    if (part >= 0 && part < 4) {
        parts_[static_cast<std::size_t>(part)].set_text(text);
    }
}

std::string StatusBar::PartText(int part) const {
    return part >= 0 && part < 4 ? std::string(parts_[static_cast<std::size_t>(part)].get_text())
                                 : std::string();
}

void StatusBar::ShowProgress(bool show) {
    progress_.set_visible(show);
}

bool StatusBar::ProgressVisible() const {
    return progress_.get_visible();
}

void StatusBar::SetProgress(int percent) {
    // For example, SetProgress(150) stores 100 and fills the bar to a fraction of 1.0, while -5
    // stores 0.
    percent_ = std::clamp(percent, 0, 100);
    progress_.set_fraction(percent_ / 100.0);
}

int StatusBar::Progress() const {
    return percent_;
}

}  // namespace vz::winctl
