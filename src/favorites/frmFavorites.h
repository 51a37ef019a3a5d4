#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "favorites/FavTreeView.h"
#include "favorites/FavoritesStore.h"
#include "winctl/KeywordComboBox.h"

namespace vz {

class frmEditFav;

// The favorites window ("Favorites"): the tree of categories, folders and links with their
// check boxes, a find bar, a context menu with the edit actions, and drag and drop to move
// or copy nodes. Selecting a link opens it in the main window. It owns the favorites store
// and builds the favorites menu from it. Loaded once and shown modeless; closing it only
// hides it. A "Close" button closes it from inside: without a window manager there is no
// close box.
class frmFavorites : public Gtk::Window {
  public:
    frmFavorites();
    ~frmFavorites() override;

    // ---- Load and unload ----------------------------------------------------------
    void Form_Load();
    // The program ends: the favorites are written to their file and the store is emptied.
    // Runs once; later calls do nothing.
    void Form_Unload();
    // The close box (fromCloseBox) only hides the window and hands the focus to the main
    // window; any other close request unloads it.
    void Form_QueryUnload(bool fromCloseBox);
    // "Open Favorites...": shows the window above owner (when given), modeless.
    void ShowOwned(Gtk::Window* owner);

    // Builds tree, menu, quick-link buttons and auto-start list from the file; a load that
    // stopped at a malformed line is reported through the common error handler. The file
    // becomes the one every later save writes.
    void LoadFavFromFile(const std::string& path, Gtk::Window* owner);

    // ---- What the main window uses -------------------------------------------------
    FavoritesStore& Store() { return store_; }
    // The main window's quick-link toolbar, for the store and for this window's "Add to/
    // Remove from Quick Link Toolbar". Set it before the file is loaded. May be null.
    void SetQuickLinkBar(QuickLinkBar* bar);
    // The add/edit dialog the window edits with; without one it makes its own.
    void SetEditDialog(frmEditFav* dialog) { editDialog_ = dialog; }
    frmEditFav& EditDialog();
    // The current favorites menu, rebuilt at every refresh (null after unloading).
    Gtk::Menu* FavMenu() { return favMenu_.get(); }
    // A category's or folder's submenu in the current menu, or null.
    Gtk::Menu* SubmenuFor(int nodeId);
    int FirstMenuId() const { return kFavMenuAddId; }
    // Picks in the favorites menu, the fixed entries (3098, 3099) included.
    void SetMenuCommandHandler(std::function<void(int commandId)> handler) {
        menuCommand_ = std::move(handler);
    }
    // A link selected in the tree.
    void SetOpenLinkHandler(std::function<void(const std::string& url)> handler) {
        openLink_ = std::move(handler);
    }
    // The node pictures, shared with the add/edit dialog's folder tree.
    const FavNodeImages& NodeImages() const { return *images_; }

    // ---- Tree ----------------------------------------------------------------------
    FavNode* SelectedNode() const;
    // Selects the node's row (showing it), as a click would: a link opens.
    void SelectNode(FavNode* node);
    // The node's row in the tree, or an invalid iterator.
    Gtk::TreeIter RowOf(const FavNode* node) const { return mirror_.RowOf(node); }
    // A click on the node's check box.
    void tvFav_CheckBoxClick(FavNode* node);
    // The check boxes of the tree's column.
    Gtk::CellRendererToggle* CheckCell() { return checkCell_; }

    // ---- Find ----------------------------------------------------------------------
    void cmdFind_Click();

    // ---- Context menu --------------------------------------------------------------
    // A right click on highlighted (null: on no node): prepares the menu for that node,
    // or the selected one, shows it and waits until it closes.
    void ShowFavMenu(FavNode* highlighted, const GdkEvent* trigger = nullptr);
    void mnuFavAction_Click(int index);
    void mnuFavAddAction_Click(int index);
    // The node the last context menu was opened for, or null.
    FavNode* CurrentNode() const;
    // "a" while the context menu is prepared and shown, otherwise empty.
    const std::string& FavMenuTag() const { return favMenuTag_; }

    // ---- Drag and drop -------------------------------------------------------------
    // A drop of source on target (null: on empty space): the drop menu, then the move or
    // copy. Returns once the menu has closed and its choice is done.
    void DropNode(FavNode* source, FavNode* target);

    // ---- Controls ------------------------------------------------------------------
    Gtk::ComboBoxText txtFind{true};
    Gtk::Button cmdFind;
    Gtk::TreeView tvFav;
    Gtk::Button cmdClose;
    Gtk::Menu mnuFav;
    Gtk::MenuItem mnuFavAdd{"Add New ...", false};
    Gtk::Menu mnuFavAddMenu;
    std::array<Gtk::MenuItem, 3> mnuFavAddAction;
    // Indexes 0, 3 and 6 are separators, 4 is a check item.
    std::array<Gtk::MenuItem*, 9> mnuFavAction{};
    Gtk::Menu mnuDrop;
    Gtk::MenuItem mnuDropMove;
    Gtk::MenuItem mnuDropCopy;
    Gtk::MenuItem mnuDropCancel{"Cancel Drag and Drop", false};

  private:
    void BuildLayout();
    void BuildMenus();
    void ConnectTree();
    // Replaces the favorites menu with one built from the store's menu.
    void RebuildFavMenu();
    void FillMenu(Gtk::Menu& menu, const std::vector<FavMenuItem>& items);
    Gtk::Window* DialogOwner();
    Gtk::Window* MainWindow();
    FavNode* NodeAtPath(const Gtk::TreeModel::Path& path) const;
    FavNode* NodeAtWidgetPoint(int x, int y) const;

    void OnSelectionChanged();
    void OpenLink(FavNode* node);
    bool OnTreeButtonPress(GdkEventButton* event);
    bool OnTreeButtonRelease(GdkEventButton* event);
    bool OnQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

    void EditCurrent();
    void DeleteCurrent();
    void ToggleAutoStart();
    void ToggleQuickLink();
    void ImportIEFavorites();
    // Removes the quick-link buttons of the node and of everything below it.
    void RemoveQuickLinks(const FavNode& node);

    void OnDragBegin(const Glib::RefPtr<Gdk::DragContext>& context);
    bool OnDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    bool OnDragDrop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    void OnDragEnd(const Glib::RefPtr<Gdk::DragContext>& context);
    bool OnDragTimer();
    void ClearDropHighlight();

    FavoritesStore store_;
    FavTreeColumns columns_;
    FavTreeMirror mirror_{store_, columns_};
    std::unique_ptr<FavNodeImages> images_;
    Gtk::CellRendererToggle* checkCell_ = nullptr;
    winctl::KeywordComboBox keywordBox_{txtFind};
    QuickLinkBar* quickLinks_ = nullptr;
    frmEditFav* editDialog_ = nullptr;
    std::unique_ptr<frmEditFav> ownEditDialog_;
    std::function<void(int)> menuCommand_;
    std::function<void(const std::string&)> openLink_;

    std::unique_ptr<Gtk::Menu> favMenu_;
    // Menus replaced while one of their entries may still be at work; they go when the
    // program is idle again.
    std::vector<std::unique_ptr<Gtk::Menu>> retiredMenus_;
    std::map<int, Gtk::Menu*> submenus_;
    sigc::connection retireIdle_;

    // The context menu's state. Nodes are remembered by id: an action may delete them.
    std::string favMenuTag_;
    int currentId_ = 0;
    std::string currentCaption_;
    bool autoStartChecked_ = false;
    std::string quickLinkTag_;

    // A link selected by a pointer press opens at the release, unless a drag began.
    int pendingOpenId_ = 0;
    int pressedId_ = 0;
    int lastSelectedId_ = 0;

    int dragSourceId_ = 0;
    int dropTargetId_ = 0;
    bool dragging_ = false;
    sigc::connection dragTimer_;
    int dropMenuPick_ = 0;
    // The drop menu opens once the drag is over.
    sigc::connection dropIdle_;

    bool unloaded_ = false;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box picFind_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ScrolledWindow scroller_;
    Gtk::Box bottomRow_{Gtk::ORIENTATION_HORIZONTAL};
};

}  // namespace vz
