#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <array>
#include <filesystem>
#include <unordered_map>

#include "favorites/FavoritesStore.h"

namespace vz {

// The node pictures of the favorites trees by image index: closed folder, open folder,
// category, link ("folder-close.bmp", "folder-open.bmp", "fav.bmp", "ie.bmp" of the image
// folder, or the icon theme's pictures where a file is missing).
class FavNodeImages {
  public:
    // folder: the image folder (DataPaths::imageFolder).
    explicit FavNodeImages(const std::filesystem::path& folder);
    // Null for an index outside the list.
    Glib::RefPtr<Gdk::Pixbuf> Image(int index) const;

  private:
    std::array<Glib::RefPtr<Gdk::Pixbuf>, 4> images_;
};

// The columns of a favorites tree's rows.
class FavTreeColumns : public Gtk::TreeModelColumnRecord {
  public:
    FavTreeColumns();
    // The store's node the row shows (null in a copy that is not mirrored).
    Gtk::TreeModelColumn<FavNode*> node;
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> caption;
    Gtk::TreeModelColumn<int> image;
    Gtk::TreeModelColumn<int> selectedImage;
    Gtk::TreeModelColumn<int> state;
    // A Pango weight: bold for categories.
    Gtk::TreeModelColumn<int> weight;
};

// Gives the view the look of the favorites tree: one column with the check box (when
// checkBoxes is set), the node picture (the selected picture while the row is selected)
// and the caption, blue on white, bold where the row says so, with tree lines. The images
// must outlive the view. Returns the check box renderer, or null.
Gtk::CellRendererToggle* SetUpFavTreeView(Gtk::TreeView& view, const FavTreeColumns& columns,
                                          const FavNodeImages& images, bool checkBoxes);

// Keeps a tree model equal to a favorites store, node by node, as the store reports its
// changes. Rows are found by node, not by id: a move briefly holds two nodes with one id.
class FavTreeMirror : public FavTreeObserver {
  public:
    FavTreeMirror(const FavoritesStore& store, const FavTreeColumns& columns);

    Glib::RefPtr<Gtk::TreeStore> Model() const { return model_; }
    // Replaces every row with the store's whole tree.
    void Rebuild();
    // The node's row, or an invalid iterator.
    Gtk::TreeIter RowOf(const FavNode* node) const;
    // The node a row shows, or null.
    FavNode* NodeAt(const Gtk::TreeIter& row) const;
    // True while rows are being added, changed or removed: the tree view then moves its
    // selection by itself (off a removed row onto a neighbour), which is no choice of the
    // visitor's.
    bool Changing() const { return changing_ > 0; }

    void OnInserted(const FavNode& node) override;
    void OnRemoving(const FavNode& node) override;
    void OnChanged(const FavNode& node) override;
    void OnCleared() override;

  private:
    class RowValues;
    // A row showing the node, at that position among the rows under parent (-1: last).
    GtkTreeIter InsertRow(GtkTreeIter* parent, int position, const FavNode& node);
    void Forget(const FavNode& node);

    // Counts the changes in progress while it lives.
    class ChangeScope {
      public:
        explicit ChangeScope(int& count) : count_(count) { ++count_; }
        ~ChangeScope() { --count_; }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

      private:
        int& count_;
    };

    const FavoritesStore& store_;
    const FavTreeColumns& columns_;
    Glib::RefPtr<Gtk::TreeStore> model_;
    // Tree store rows stay valid until they are removed.
    std::unordered_map<const FavNode*, Gtk::TreeIter> rows_;
    int changing_ = 0;
};

}  // namespace vz
