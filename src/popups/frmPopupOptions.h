#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <array>
#include <string>
#include <vector>

#include "popups/SiteLists.h"

namespace vz {

// The two windows that edit the allowed and disallowed site lists share one form: the
// popup options window edits the popup copy, the URL block options window the block copy.
enum class SiteListEditorKind { Popup, Block };

// The list editor. Its lists are the program-wide copy itself (PopupCopy() or BlockCopy()),
// and its option buttons are that copy's popup action or URL block mode: the new-window
// policy and the URL check read the copy at every event, so every edit applies at once.
// The list files change only when the window is closed with Close. The widgets show the
// copy; their selection is the only state of their own.
//
// Both editors are loaded hidden at start-up and rarely shown, while a list may hold a
// hundred thousand entries. So the list views are filled only when the window is shown
// (or a test reads them) and emptied again when it is hidden: a hidden editor costs
// nothing at start-up and holds no second copy of the entries.
class frmPopupOptions : public Gtk::Dialog {
  public:
    explicit frmPopupOptions(SiteListEditorKind kind = SiteListEditorKind::Popup);
    ~frmPopupOptions() override;

    SiteListEditorKind Kind() const { return kind_; }

    // Fills the copy from the list files (the block window also reads its mode from the
    // settings); the views show it once the window is shown.
    void Form_Load();
    // Empties the copy's lists without saving anything.
    void Form_Unload();
    // Shows the window modally, owned by owner, and returns once it is hidden again.
    int ShowModal(Gtk::Window* owner);

    // Add (0), Remove (1), Clear (2) on the left and on the right list.
    void cmdAllowedPopupListAction_Click(int index);
    void cmdDisallowedPopupAction_Click(int index);
    // "Copy >" (0), "Move >" (1), "< Copy" (2), "< Move" (3).
    void cmdCopy_Click(int index);
    void cmdClose_Click();
    void AddHScrollToPopupLists();

    // ---- Used by the drag-and-drop handlers, and by tests ---------------------------------
    // The text a drag from the left (false) or right (true) list carries.
    std::string DragTextOf(bool right);
    // A drop of text on the left or right list.
    void DropOn(bool right, const std::string& text);

    // ---- For tests -------------------------------------------------------------------------
    void SelectEntries(bool right, const std::vector<int>& indices);
    std::vector<int> SelectedEntries(bool right) const;
    // The entries the list shows (filling the views first, as showing the window does).
    std::vector<std::string> Entries(bool right);
    // The rows both views hold: none while the window is hidden.
    std::size_t RowsHeld() const;
    // Selects the option button of the index, as a click does.
    void SetMode(int index);
    int Mode() const;
    Gtk::Entry& UrlAddress() { return txtUrlAddress; }
    // The window's fixed texts (the option group's caption first, where there is one).
    std::vector<std::string> LabelTexts() const;

    // Controls, by their names in the design.
    Gtk::TreeView lisAllowedPopups;
    Gtk::TreeView lisDisallowedPopups;
    Gtk::Entry txtUrlAddress;
    std::array<Gtk::Button, 3> cmdAllowedPopupListAction;
    std::array<Gtk::Button, 3> cmdDisallowedPopupAction;
    std::array<Gtk::Button, 4> cmdCopy;
    Gtk::Button cmdClose;
    // Popup action (three buttons) or URL block mode (the first two).
    std::array<Gtk::RadioButton, 3> optPopupAction;

  private:
    struct Columns : Gtk::TreeModelColumnRecord {
        Columns() { add(text); }
        Gtk::TreeModelColumn<Glib::ustring> text;
    };

    SiteLists& Lists() const;
    SiteList& Model(bool right) const;
    Gtk::TreeView& List(bool right);
    const Gtk::TreeView& List(bool right) const;
    Glib::RefPtr<Gtk::ListStore>& Store(bool right);
    const Glib::RefPtr<Gtk::ListStore>& Store(bool right) const;

    void on_show() override;
    // Empties the views once the window is hidden.
    void EmptyLists();

    void BuildLayout();
    void SetUpList(bool right);
    void SetUpDragAndDrop(bool right);
    // Fills both views from the copy, unless they are filled already.
    void FillLists();
    // Brings both lists' rows in line with the copy, keeping the selection of rows that stay;
    // nothing while the views are not filled.
    void ShowLists();
    void ShowList(bool right);
    // Add, Remove or Clear on one list.
    void ListAction(bool right, int index);
    void ShowMode();
    // Three popup actions, or two URL block modes.
    int ModeCount() const { return kind_ == SiteListEditorKind::Popup ? 3 : 2; }
    void optPopupAction_Click(int index);
    void SaveLists();

    // The list's selection is kept while a press on an already selected row may start a drag
    // of all selected rows; the press selects that row alone once released without a drag.
    bool OnListPress(bool right, GdkEventButton* event);
    bool OnListRelease(bool right, GdkEventButton* event);

    SiteListEditorKind kind_;
    Columns columns_;
    Glib::RefPtr<Gtk::ListStore> allowedStore_;
    Glib::RefPtr<Gtk::ListStore> disallowedStore_;
    Gtk::ScrolledWindow allowedScroll_;
    Gtk::ScrolledWindow disallowedScroll_;
    Gtk::Frame modeFrame_;
    Gtk::Box modeBox_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Grid grid_;
    std::vector<Gtk::Label*> labels_;
    bool showingMode_ = false;
    bool listsFilled_ = false;
    sigc::connection hiddenConnection_;
    bool holdSelection_ = false;
    bool dragging_ = false;
    Gtk::TreeModel::Path pressedPath_;
};

// The URL block options window: the same editor on the block copy.
class frmBlockOptions : public frmPopupOptions {
  public:
    frmBlockOptions() : frmPopupOptions(SiteListEditorKind::Block) {}
};

}  // namespace vz
