/*
 * Uses a notebook whose pages are empty boxes that carry each tab's data. Each page holds the item
 * data, stored as a pointer-sized value, and a pointer to the tab's label, both attached with
 * set_data under kItemData and kLabel. quiet_ is set around every page change the program makes,
 * so the switch-page handler raises onSelectionChanged only for the visitor's own changes.
 */
#include "winctl/TabControl.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace vz::winctl {

namespace {
const char* kItemData = "vz-item-data";
const char* kLabel = "vz-label";
}  // namespace

TabControl::TabControl() {
    set_scrollable(true);
    set_show_border(false);
    // switch-page also fires when pages are appended, removed or selected by code, and quiet_
    // filters those out.
    signal_switch_page().connect([this](Gtk::Widget*, guint page) {
        if (!quiet_ && onSelectionChanged) {
            onSelectionChanged(static_cast<int>(page));
        }
    });
    add_events(Gdk::BUTTON_PRESS_MASK);
    // Connected before the notebook's default handler, so a button-3 press is consumed here while
    // other buttons pass on.
    signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            if (event->button == 3 && onRightClick) {
                onRightClick(event);
                return true;
            }
            return false;
        },
        false);
}

int TabControl::Count() const {
    return get_n_pages();
}

int TabControl::Selection() const {
    // Guarded so that an empty control reports -1.
    return get_n_pages() > 0 ? get_current_page() : -1;
}

void TabControl::SetSelection(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    // Without quiet_, a selection made by code would reach onSelectionChanged as if the visitor
    // had clicked.
    quiet_ = true;
    set_current_page(index);
    quiet_ = false;
}

void TabControl::InsertTab(const std::string& text, long itemData,
                           const Glib::RefPtr<Gdk::Pixbuf>& image) {
    auto* page = Gtk::make_managed<Gtk::Box>();
    // The long is stored in the pointer value itself, not pointed to, and ItemData casts it back.
    page->set_data(kItemData, reinterpret_cast<void*>(itemData));
    auto* tab = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    if (image) {
        tab->pack_start(*Gtk::make_managed<Gtk::Image>(image), Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    tab->pack_start(*label, Gtk::PACK_SHRINK);
    tab->show_all();
    // The label is kept on the page so that Text and SetText find it directly, since the tab box
    // may start with an image.
    page->set_data(kLabel, label);
    page->show();
    // The prior selection is reapplied after the append, so the new tab stays unselected unless it
    // is the only one.
    const int current = Selection();
    quiet_ = true;
    append_page(*page, *tab);
    if (current >= 0) {
        set_current_page(current);
    }
    quiet_ = false;
}

void TabControl::DeleteTab(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    quiet_ = true;
    // Removing a page can move the current page, and that move stays silent too.
    remove_page(index);
    quiet_ = false;
}

Gtk::Label* TabControl::LabelOf(int index) const {
    // get_nth_page is not const in gtkmm. An out-of-range index yields null, so the accessors
    // return an empty string or 0.
    auto* self = const_cast<TabControl*>(this);
    Gtk::Widget* page = self->get_nth_page(index);
    return page ? static_cast<Gtk::Label*>(page->get_data(kLabel)) : nullptr;
}

std::string TabControl::Text(int index) const {
    Gtk::Label* label = LabelOf(index);
    return label ? std::string(label->get_text()) : std::string();
}

void TabControl::SetText(int index, const std::string& text) {
    if (Gtk::Label* label = LabelOf(index)) {
        label->set_text(text);
    }
}

long TabControl::ItemData(int index) const {
    auto* self = const_cast<TabControl*>(this);
    Gtk::Widget* page = self->get_nth_page(index);
    return page ? reinterpret_cast<long>(page->get_data(kItemData)) : 0;
}

void TabControl::SetToolTip(int index, const std::string& text) {
    Gtk::Widget* page = get_nth_page(index);
    if (Gtk::Widget* tab = page ? get_tab_label(*page) : nullptr) {
        tab->set_tooltip_text(text);
    }
}

std::string TabControl::ToolTip(int index) const {
    auto* self = const_cast<TabControl*>(this);
    Gtk::Widget* page = self->get_nth_page(index);
    Gtk::Widget* tab = page ? self->get_tab_label(*page) : nullptr;
    return tab ? std::string(tab->get_tooltip_text()) : std::string();
}

int TabControl::FindByItemData(long value) const {
    // Linear scan, so with duplicate item data the lowest index wins.
    for (int i = 0; i < Count(); ++i) {
        if (ItemData(i) == value) {
            return i;
        }
    }
    return -1;
}

}  // namespace vz::winctl
