#pragma once

#include <gtkmm/notebook.h>

#include <functional>
#include <string>

namespace vz::winctl {

// A row of tabs without pages of their own (the browser control shows the page). Each tab
// has a text, a tool tip and item data, as the tab control the windows were designed for.
class TabControl : public Gtk::Notebook {
  public:
    TabControl();

    int Count() const;
    int Selection() const;  // -1 when there is no tab
    // Selects without raising the selection-changed callback.
    void SetSelection(int index);
    // Appends a tab; it is not selected (unless it is the first).
    void InsertTab(const std::string& text, long itemData, const Glib::RefPtr<Gdk::Pixbuf>& image);
    void DeleteTab(int index);
    std::string Text(int index) const;
    void SetText(int index, const std::string& text);
    long ItemData(int index) const;
    void SetToolTip(int index, const std::string& text);
    std::string ToolTip(int index) const;
    // The index of the first tab whose item data is value, or -1.
    int FindByItemData(long value) const;

    // Raised when the visitor selects a tab.
    std::function<void(int index)> onSelectionChanged;
    // Raised on a right click on the tab row.
    std::function<void(GdkEventButton* event)> onRightClick;

  private:
    Gtk::Label* LabelOf(int index) const;
    bool quiet_ = false;
};

}  // namespace vz::winctl
