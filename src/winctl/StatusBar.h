#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <array>
#include <string>

namespace vz::winctl {

// A status bar of four parts with their right edges at 100, 180 and 300 pixels, the last
// part stretching, and a progress bar inside part 1 (hidden until shown).
class StatusBar : public Gtk::Box {
  public:
    StatusBar();

    void SetPartText(int part, const std::string& text);
    std::string PartText(int part) const;

    void ShowProgress(bool show);
    bool ProgressVisible() const;
    // 0 … 100.
    void SetProgress(int percent);
    int Progress() const;

  private:
    std::array<Gtk::Label, 4> parts_;
    Gtk::Box part1_;
    Gtk::ProgressBar progress_;
    int percent_ = 0;
};

}  // namespace vz::winctl
