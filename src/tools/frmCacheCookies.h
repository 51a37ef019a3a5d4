#pragma once

#include <gtkmm/box.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "browser/control/BrowserControl.h"

namespace vz {

// "Cookies and Cache Manager": the cookies, visited pages and other website data the
// engine keeps, one per line with a check box; the ticked lines or all lines can be removed
// from the engine, and a double click on a visited page opens it in the current tab. The
// list starts empty and is filled only through the "Display" menu; closing hides the window
// and empties the list.
class frmCacheCookies : public Gtk::Window {
  public:
    frmCacheCookies();

    void Form_Load();
    void Form_Unload();

    // The main window's command: an open window comes to the top; otherwise it is shown
    // above owner, working on the control's engine data and opening visited pages in the
    // browser currentBrowser names (none when it gives less than 1).
    void Open(Gtk::Window* owner, BrowserControl& control,
              std::function<BrowserId()> currentBrowser);

    // Fills the list for one of the three display choices (0 all, 1 cookies, 2 visited).
    void cmdDisplay_Click(int index = 0);
    // Removes every listed entry from the engine and empties the list.
    void cmdClear_Click();
    // Removes the marked entries from the engine and their lines from the list.
    void cmdRemoveChecked_Click();
    // The menus, with their questions.
    void mnuRemoveChecked_Click();
    void mnuRemoveAll_Click();
    void mnuClose_Click();
    // A double click on a line.
    void List1_DblClick(int line);

    // The lines, their marks, and ticking one line's check box (as a click does).
    int LineCount() const;
    std::string LineText(int line) const;
    int LineMark(int line) const;
    void ToggleLine(int line);

    Gtk::TreeView List1;
    Gtk::MenuItem mnuDisplay{"Display"};
    std::array<Gtk::MenuItem*, 3> mnuAll{};
    Gtk::MenuItem mnuRemoveChecked{"Remove Checked"};
    Gtk::MenuItem mnuRemoveAll{"Remove All"};
    // Also the visible way out when no window manager draws a close box.
    Gtk::MenuItem mnuClose{"Close"};

  private:
    // What one line stands for in the engine.
    struct Entry {
        enum Kind { kCookie, kVisited, kSiteData } kind = kCookie;
        std::string name;
        StoredCookie cookie;
        std::string key;  // the visited address or the website data's domain
    };
    struct Columns : Gtk::TreeModelColumnRecord {
        Columns() {
            add(checked);
            add(text);
            add(mark);
            add(entry);
        }
        Gtk::TreeModelColumn<bool> checked;
        Gtk::TreeModelColumn<Glib::ustring> text;
        Gtk::TreeModelColumn<int> mark;
        Gtk::TreeModelColumn<int> entry;  // index into entries_
    };

    std::vector<Entry> AllEntries() const;
    void RemoveFromEngine(const Entry& entry);
    Gtk::TreeModel::iterator Line(int line) const;
    int Ask(const std::string& question);
    void EmptyList();

    bool loaded_ = false;
    BrowserControl* control_ = nullptr;
    std::function<BrowserId()> currentBrowser_;
    std::vector<Entry> entries_;
    Columns columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar menuBar_;
    Gtk::Menu displayMenu_;
    Gtk::ScrolledWindow scroller_;
};

}  // namespace vz
