#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <array>
#include <memory>
#include <string>

#include "favorites/FavTreeView.h"

namespace vz {

class frmFavorites;

// The add/edit favorite dialog: a caption and a URL or description. For adding a page it
// also shows the favorites' categories and folders, in which the visitor picks where the
// link goes, with buttons that make a new category or folder on the spot. Modal; loaded
// once and hidden between uses. The caller reads the outcome from Tag(): "y" after Ok,
// empty after Cancel, Esc or the close box.
class frmEditFav : public Gtk::Dialog {
  public:
    explicit frmEditFav(frmFavorites& favorites);
    ~frmEditFav() override;

    // Clears the result; sets the second box's label to sUrl, the boxes' texts and the
    // dialog's title.
    void ResetfrmEditFav(const std::string& stxtCaption, const std::string& stxtUrl,
                         const std::string& sUrl = "", const std::string& sfrmCaption = "");
    // Builds the folder tree from the favorites (categories and folders only) and makes
    // room for it; true when it holds a node, the first of which is then selected.
    bool DisplayAddToFavDialog();
    // Copies first and its following siblings, when they are categories or folders, with
    // everything of that kind below them, under parent (or to the top level).
    void FillEditTree(const FavNode* first, const Gtk::TreeIter& parent);
    // Takes the folder tree away again, and the room it took.
    void ResetMeHeight();
    // Ok (0) and Cancel (1).
    void cmdResult_Click(int index);
    // New Category (0) and New Folder (1).
    void cmdNew_Click(int index);
    // Shows the dialog modally above owner and returns once it is hidden.
    void ShowModal(Gtk::Window* owner);

    const std::string& Tag() const { return tag_; }
    // The id of the node selected in the folder tree when Ok was pressed, else 0.
    int SelectedFolderId() const { return selectedFolderId_; }
    bool FolderTreeExists() const { return folderTree_ != nullptr; }
    // The folder tree while it exists, else null.
    Gtk::TreeView* FolderTree() { return folderTree_.get(); }
    const FavTreeColumns& FolderColumns() const { return columns_; }

    Gtk::Label lblCaption{"Caption:"};
    Gtk::Entry txtCaption;
    Gtk::Label lblUrl{"Url/Description:"};
    Gtk::Entry txtUrl;
    std::array<Gtk::Button, 2> cmdResult;
    std::array<Gtk::Button, 2> cmdNew;
    Gtk::Label lblNew;

  private:
    bool OnKeyPress(GdkEventKey* event);
    FavoritesStore& Store();

    frmFavorites& favorites_;
    std::string tag_;
    int selectedFolderId_ = 0;
    FavTreeColumns columns_;
    Glib::RefPtr<Gtk::TreeStore> folderModel_;
    std::unique_ptr<Gtk::TreeView> folderTree_;

    Gtk::Grid picEdit_;
    Gtk::Box picNew_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box newButtons_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ScrolledWindow treeScroller_;
    Gtk::Box resultButtons_{Gtk::ORIENTATION_HORIZONTAL};
};

// Adds a page (or a link of a page) to the favorites, as the main window and the page's
// context menu do: the dialog shows title and url with the folder tree, modally above
// owner; after Ok with a folder selected, the link goes into that folder and the favorites
// menu is refreshed. True when a link was added.
bool AddPageToFavorites(frmEditFav& dialog, frmFavorites& favorites, Gtk::Window& owner,
                        const std::string& title, const std::string& url,
                        const std::string& dialogTitle);

}  // namespace vz
