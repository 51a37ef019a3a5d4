/*
 * Draws the favorites tree. FavNodeImages holds the four node pictures, and SetUpFavTreeView gives
 * a tree view one column with an optional check box, a picture and a caption. FavTreeMirror keeps
 * a Gtk::TreeStore in step with a FavoritesStore: Rebuild fills it from the top level, and
 * OnInserted, OnRemoving, OnChanged and OnCleared repeat single changes of the store. rows_ maps
 * each node's address to its row, and each update runs under a ChangeScope on changing_.
 */
#include "favorites/FavTreeView.h"

#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/treeviewcolumn.h>
#include <pangomm/attributes.h>

#include "winctl/ImageLists.h"

namespace vz {

FavNodeImages::FavNodeImages(const std::filesystem::path& folder) {
    static const char* const kFiles[] = {"folder-close.bmp", "folder-open.bmp", "fav.bmp",
                                         "ie.bmp"};
    static const char* const kThemeNames[] = {"folder", "folder-open", "user-bookmarks",
                                              "text-html"};
    for (std::size_t i = 0; i < images_.size(); ++i) {
        // Each picture comes from its file in folder, with a theme icon name passed alongside.
        images_[i] = winctl::SmallImage(folder / kFiles[i], kThemeNames[i]);
    }
}

Glib::RefPtr<Gdk::Pixbuf> FavNodeImages::Image(int index) const {
    // An index outside 0..3 gives an empty picture, so the cell shows none.
    if (index < 0 || index >= static_cast<int>(images_.size())) {
        return {};
    }
    return images_[static_cast<std::size_t>(index)];
}

FavTreeColumns::FavTreeColumns() {
    add(node);
    add(id);
    add(caption);
    add(image);
    add(selectedImage);
    add(state);
    add(weight);
}

Gtk::CellRendererToggle* SetUpFavTreeView(Gtk::TreeView& view, const FavTreeColumns& columns,
                                          const FavNodeImages& images, bool checkBoxes) {
    view.set_headers_visible(false);
    view.set_enable_tree_lines(true);
    view.set_enable_search(false);
    auto* column = Gtk::manage(new Gtk::TreeViewColumn());
    Gtk::CellRendererToggle* check = nullptr;
    if (checkBoxes) {
        check = Gtk::manage(new Gtk::CellRendererToggle());
        check->set_activatable(true);
        column->pack_start(*check, false);
        // Checked is state 2, partly checked 3; a node with state 0 has no check box.
        column->set_cell_data_func(*check,
                                   [check, &columns](Gtk::CellRenderer*, const Gtk::TreeIter& it) {
                                       const int state = (*it)[columns.state];
                                       check->set_visible(state != kStateNone);
                                       check->set_active(state == kStateChecked);
                                       check->property_inconsistent() = state == kStatePartly;
                                   });
    }
    auto* picture = Gtk::manage(new Gtk::CellRendererPixbuf());
    column->pack_start(*picture, false);
    column->set_cell_data_func(
        *picture, [picture, &view, &columns, &images](Gtk::CellRenderer*, const Gtk::TreeIter& it) {
            // The picture is chosen at drawing time, so a row shows selectedImage only while it is
            // selected.
            const bool selected = view.get_selection()->is_selected(it);
            const int index = selected ? (*it)[columns.selectedImage] : (*it)[columns.image];
            picture->property_pixbuf() = images.Image(index);
        });
    auto* text = Gtk::manage(new Gtk::CellRendererText());
    text->property_foreground() = "#0000FF";
    column->pack_start(*text, true);
    column->add_attribute(text->property_text(), columns.caption);
    column->add_attribute(text->property_weight(), columns.weight);
    view.append_column(*column);
    view.set_expander_column(*column);

    // Application priority puts this white background and blue text above the theme's colours.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "treeview.view { background-color: #FFFFFF; color: #0000FF; }"
        "treeview.view:selected { background-color: #CCE8FF; }");
    view.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return check;
}

FavTreeMirror::FavTreeMirror(const FavoritesStore& store, const FavTreeColumns& columns)
    : store_(store), columns_(columns), model_(Gtk::TreeStore::create(columns)) {}

void FavTreeMirror::Rebuild() {
    ChangeScope scope(changing_);
    OnCleared();
    // A tree store finds a row's position by counting its elder siblings, so rows are put
    // in front of their siblings, youngest first: a folder of thousands of links is built
    // in one pass.
    const auto build = [this](const auto& self, const FavNodeList& nodes,
                              GtkTreeIter* parent) -> void {
        // Counting down with i-- > 0 handles an empty list without wrapping around. With three
        // nodes, the rows are inserted at position 0 for indices 2, 1 and 0, which leaves them in
        // the order 0, 1, 2.
        for (std::size_t i = nodes.size(); i-- > 0;) {
            GtkTreeIter made = InsertRow(parent, 0, *nodes[i]);
            if (!nodes[i]->children.empty()) {
                // The lambda passes itself in as self because it cannot call itself by name.
                self(self, nodes[i]->children, &made);
            }
        }
    };
    build(build, store_.TopLevel(), nullptr);
}

// A node's fields as the values of a row's columns, set in one call so that the row is
// announced once: a tree store counts out a row's position for each announcement.
class FavTreeMirror::RowValues {
  public:
    RowValues(GtkTreeModel* model, const FavTreeColumns& c, const FavNode& node)
        : columns_{c.node.index(),          c.id.index(),    c.caption.index(), c.image.index(),
                   c.selectedImage.index(), c.state.index(), c.weight.index()} {
        for (int i = 0; i < kCount; ++i) {
            // Each GValue takes the column's type from the model, so the set calls below must
            // match the types declared in FavTreeColumns.
            g_value_init(&values_[i], gtk_tree_model_get_column_type(model, columns_[i]));
        }
        // The rows lead back to the store's nodes, which the window changes through the
        // store.
        g_value_set_pointer(&values_[0], const_cast<FavNode*>(&node));
        g_value_set_int(&values_[1], node.id);
        g_value_set_string(&values_[2], node.caption.c_str());
        g_value_set_int(&values_[3], node.image);
        g_value_set_int(&values_[4], node.selectedImage);
        g_value_set_int(&values_[5], node.stateImage);
        // bold becomes a Pango weight, which the text cell reads through its weight attribute.
        g_value_set_int(&values_[6], node.bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
    }
    ~RowValues() {
        for (GValue& v : values_) {
            // Unsetting frees the copy of the caption that g_value_set_string made.
            g_value_unset(&v);
        }
    }
    RowValues(const RowValues&) = delete;
    RowValues& operator=(const RowValues&) = delete;

    int* Columns() { return columns_; }
    GValue* Values() { return values_; }
    static constexpr int kCount = 7;

  private:
    int columns_[kCount];
    GValue values_[kCount] = {};
};

GtkTreeIter FavTreeMirror::InsertRow(GtkTreeIter* parent, int position, const FavNode& node) {
    GtkTreeModel* model = GTK_TREE_MODEL(model_->gobj());
    RowValues row(model, columns_, node);
    GtkTreeIter made;
    // Inserts the row and fills all seven columns in one call; position 0 puts it first and -1
    // puts it last.
    gtk_tree_store_insert_with_valuesv(model_->gobj(), &made, parent, position, row.Columns(),
                                       row.Values(), RowValues::kCount);
    // Tree store iterators stay valid while their rows exist, so they can be kept for later
    // lookups.
    rows_[&node] = Gtk::TreeIter(model, &made);
    return made;
}

Gtk::TreeIter FavTreeMirror::RowOf(const FavNode* node) const {
    auto it = rows_.find(node);
    // An unknown node gives an empty iterator, which callers test as false.
    return it == rows_.end() ? Gtk::TreeIter() : it->second;
}

FavNode* FavTreeMirror::NodeAt(const Gtk::TreeIter& row) const {
    if (!row) {
        return nullptr;
    }
    return (*row)[columns_.node];
}

void FavTreeMirror::OnInserted(const FavNode& node) {
    ChangeScope scope(changing_);
    GtkTreeIter parentIter;
    GtkTreeIter* parent = nullptr;
    // A top-level node, or one whose parent has no row, goes in at the top level.
    if (node.parent) {
        if (Gtk::TreeIter parentRow = RowOf(node.parent)) {
            parentIter = *parentRow.gobj();
            parent = &parentIter;
        }
    }
    // A new folder goes first, a new link last, as the store places them.
    const std::size_t index = node.Index();
    // With five siblings, a new link at index 4 is appended with -1, while a new folder at index 0
    // goes in at position 0.
    const bool last = node.siblings && index + 1 == node.siblings->size();
    InsertRow(parent, last ? -1 : static_cast<int>(index), node);
}

void FavTreeMirror::Forget(const FavNode& node) {
    rows_.erase(&node);
    // Erasing a row also removes its child rows, so the entries of all descendants must go too.
    for (const auto& child : node.children) {
        Forget(*child);
    }
}

void FavTreeMirror::OnRemoving(const FavNode& node) {
    ChangeScope scope(changing_);
    // The row is looked up before Forget drops its entry from rows_.
    Gtk::TreeIter row = RowOf(&node);
    Forget(node);
    if (row) {
        model_->erase(row);
    }
}

void FavTreeMirror::OnChanged(const FavNode& node) {
    ChangeScope scope(changing_);
    if (Gtk::TreeIter row = RowOf(&node)) {
        RowValues values(GTK_TREE_MODEL(model_->gobj()), columns_, node);
        // All seven columns are rewritten at once, so a renamed or re-imaged node changes with a
        // single announcement.
        gtk_tree_store_set_valuesv(model_->gobj(), row.gobj(), values.Columns(), values.Values(),
                                   RowValues::kCount);
    }
}

void FavTreeMirror::OnCleared() {
    ChangeScope scope(changing_);
    // The map goes first so that no entry outlives the rows it points to.
    rows_.clear();
    model_->clear();
}

}  // namespace vz
