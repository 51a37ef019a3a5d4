/*
 * Runs the modal add/edit favorite dialog, with its caption and URL boxes, the new-item buttons, a
 * folder tree, and Ok and Cancel. A caller sets the texts with ResetfrmEditFav and may build the
 * folder tree with DisplayAddToFavDialog. It then blocks in ShowModal until cmdResult_Click hides
 * the dialog, and reads Tag and SelectedFolderId. The folder tree is a separate TreeStore of
 * category and folder rows keyed by node id, copied from the favorites store by FillEditTree.
 * cmdNew_Click adds new categories and folders to both the store and this copy. ResetMeHeight
 * throws the tree away afterwards, and AddPageToFavorites calls it whatever the outcome.
 */
#include "favorites/frmEditFav.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "core/modMain.h"
#include "favorites/frmFavorites.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

// Form name passed to every FormGuard call in this file, together with the method's name.
constexpr const char* kForm = "frmEditFav";
// The folder tree's height.
constexpr int kFolderTreeHeight = 280;

// Copies a container's fields into a row of the folder tree. The row does not lead back to
// the store's node: the dialog works with ids.
void SetFolderRow(const Gtk::TreeRow& row, const FavTreeColumns& columns,
                  const std::string& caption, int id, int image, int selectedImage, int state) {
    // No node pointer is kept, so a row cannot dangle when the store changes; rows are matched to
    // nodes only through the id column and FindNode.
    row[columns.node] = nullptr;
    row[columns.id] = id;
    row[columns.caption] = caption;
    row[columns.image] = image;
    row[columns.selectedImage] = selectedImage;
    row[columns.state] = state;
    // Only rows with the category image are bold, so categories stand out from folders.
    row[columns.weight] = image == kImgCategory ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL;
}

}  // namespace

frmEditFav::frmEditFav(frmFavorites& favorites) : favorites_(favorites) {
    set_title("Add to Favorites");
    set_modal(true);
    set_resizable(false);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_keep_above(true);

    lblCaption.set_xalign(0);
    lblUrl.set_xalign(0);
    txtCaption.set_width_chars(40);
    txtUrl.set_width_chars(40);
    txtCaption.set_hexpand(true);
    txtUrl.set_hexpand(true);
    picEdit_.set_row_spacing(6);
    picEdit_.set_column_spacing(6);
    picEdit_.attach(lblCaption, 0, 0);
    picEdit_.attach(txtCaption, 1, 0);
    picEdit_.attach(lblUrl, 0, 1);
    picEdit_.attach(txtUrl, 1, 1);
    // "\" and "|" cannot be stored in a favorite; typing them does nothing.
    for (Gtk::Entry* box : {&txtCaption, &txtUrl}) {
        // Connected before the default handler (last argument false), so returning true swallows
        // the key before the entry inserts it; every other key returns false and reaches the
        // entry.
        box->signal_key_press_event().connect(
            [](GdkEventKey* e) {
                return e->keyval == GDK_KEY_backslash || e->keyval == GDK_KEY_bar;
            },
            false);
    }

    static const char* const kNewCaptions[] = {"New Category", "New Folder"};
    for (int i = 0; i < 2; ++i) {
        Gtk::Button& b = cmdNew[static_cast<std::size_t>(i)];
        b.set_label(kNewCaptions[i]);
        // i is captured by value, so button 0 calls cmdNew_Click(0) for a category and button 1
        // calls cmdNew_Click(1) for a folder.
        b.signal_clicked().connect([this, i] { cmdNew_Click(i); });
        newButtons_.pack_start(b, Gtk::PACK_SHRINK);
    }
    newButtons_.set_spacing(6);
    lblNew.set_text(
        "To add this page to your favorties, select or create a folder and click Ok button or "
        "press the Enter key.");
    lblNew.set_line_wrap(true);
    lblNew.set_max_width_chars(50);
    lblNew.set_xalign(0);
    picNew_.set_spacing(6);
    picNew_.pack_start(newButtons_, Gtk::PACK_SHRINK);
    picNew_.pack_start(lblNew, Gtk::PACK_SHRINK);
    treeScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    treeScroller_.set_shadow_type(Gtk::SHADOW_IN);
    treeScroller_.set_size_request(-1, kFolderTreeHeight);

    static const char* const kResultCaptions[] = {"Ok", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        Gtk::Button& b = cmdResult[static_cast<std::size_t>(i)];
        b.set_label(kResultCaptions[i]);
        b.signal_clicked().connect([this, i] { cmdResult_Click(i); });
        resultButtons_.pack_start(b, Gtk::PACK_SHRINK);
    }
    // Ok becomes the default widget; with set_activates_default on both boxes, Enter in either box
    // presses Ok.
    cmdResult[0].set_can_default(true);
    resultButtons_.set_spacing(6);
    resultButtons_.set_halign(Gtk::ALIGN_END);

    Gtk::Box* area = get_content_area();
    area->set_spacing(8);
    area->set_border_width(10);
    area->pack_start(picEdit_, Gtk::PACK_SHRINK);
    area->pack_start(picNew_, Gtk::PACK_SHRINK);
    area->pack_start(treeScroller_, Gtk::PACK_SHRINK);
    area->pack_start(resultButtons_, Gtk::PACK_SHRINK);
    area->show_all();
    // The new-item buttons and the folder tree are there only while a page is added.
    picNew_.hide();
    treeScroller_.hide();
    set_default(cmdResult[0]);
    txtCaption.set_activates_default(true);
    txtUrl.set_activates_default(true);

    // Connected before the default handlers, so Enter and Escape are handled for the whole window
    // even while an entry has the focus.
    signal_key_press_event().connect([this](GdkEventKey* e) { return OnKeyPress(e); }, false);
    // The close box cancels.
    signal_delete_event().connect([this](GdkEventAny*) {
        // Returning true stops the default destroy: the dialog is only hidden, so the same
        // instance can be shown again.
        cmdResult_Click(1);
        return true;
    });
}

frmEditFav::~frmEditFav() {
    IgnoringErrors([&] {
        // When the folder tree is still built, ResetMeHeight takes it out of the scroller and
        // drops it before the members are destroyed.
        if (folderTree_) {
            ResetMeHeight();
        }
        selectedFolderId_ = 0;
    });
}

FavoritesStore& frmEditFav::Store() {
    return favorites_.Store();
}

bool frmEditFav::OnKeyPress(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: {
            // A button with the focus answers Enter itself.
            if (dynamic_cast<Gtk::Button*>(get_focus())) {
                // Returning false lets the focused button's own activation run, so Enter on Cancel
                // or a New button does not act as Ok.
                return false;
            }
            cmdResult_Click(0);
            return true;
        }
        case GDK_KEY_Escape:
            cmdResult_Click(1);
            return true;
        default:
            return false;
    }
}

void frmEditFav::ResetfrmEditFav(const std::string& stxtCaption, const std::string& stxtUrl,
                                 const std::string& sUrl, const std::string& sfrmCaption) {
    FormGuard(kForm, "ResetfrmEditFav", [&] {
        // Clearing tag_ first means that any close other than Ok reads as cancelled to the caller.
        tag_.clear();
        lblUrl.set_text(sUrl);
        txtCaption.set_text(stxtCaption);
        txtUrl.set_text(stxtUrl);
        set_title(sfrmCaption);
    });
}

bool frmEditFav::DisplayAddToFavDialog() {
    return FormGuard(kForm, "DisplayAddToFavDialog", [&] {
        // A tree left from an earlier call is taken out of the scroller before a fresh model and
        // view replace it, so repeated calls never stack views.
        if (folderTree_) {
            treeScroller_.remove();
            folderTree_.reset();
        }
        // Reset so that Ok pressed with no row selected leaves 0.
        selectedFolderId_ = 0;
        folderModel_ = Gtk::TreeStore::create(columns_);
        folderTree_ = std::make_unique<Gtk::TreeView>(folderModel_);
        SetUpFavTreeView(*folderTree_, columns_, favorites_.NodeImages(), false);
        folderTree_->get_selection()->set_mode(Gtk::SELECTION_SINGLE);
        treeScroller_.add(*folderTree_);
        picNew_.show();
        treeScroller_.show_all();
        // An empty parent iterator makes FillEditTree append at the top level, starting from the
        // store's first top-level node.
        FillEditTree(Store().FirstTopLevel(), Gtk::TreeIter());
        folderTree_->expand_all();
        const auto rows = folderModel_->children();
        // With no categories or folders nothing is selected and false is returned; the tree area
        // stays shown, though empty.
        if (rows.empty()) {
            return false;
        }
        folderTree_->get_selection()->select(rows.begin());
        return true;
    });
}

void frmEditFav::FillEditTree(const FavNode* first, const Gtk::TreeIter& parent) {
    FormGuard(kForm, "FillEditTree", [&] {
        if (!first || !folderModel_) {
            return;
        }
        // The siblings of first are walked in their parent's children, or in the store's top-level
        // list for a top-level node; started skips every node before first.
        const auto& run = first->parent ? first->parent->children : Store().TopLevel();
        bool started = false;
        for (const auto& node : run) {
            started = started || node.get() == first;
            // Links are skipped together with their subtrees, so only containers become rows.
            if (!started || !node->IsContainer()) {
                continue;
            }
            Gtk::TreeIter row =
                parent ? folderModel_->append(parent->children()) : folderModel_->append();
            SetFolderRow(*row, columns_, node->caption, node->id, node->image, node->selectedImage,
                         node->stateImage);
            if (!node->children.empty()) {
                // Recursion starts at the first child and the same loop keeps only the containers.
                // For example, a category whose children are link A, folder B and folder C gets
                // two rows under it, B and C.
                FillEditTree(node->children.front().get(), row);
            }
        }
    });
}

void frmEditFav::ResetMeHeight() {
    FormGuard(kForm, "ResetMeHeight", [&] {
        if (folderTree_) {
            treeScroller_.remove();
            folderTree_.reset();
        }
        // The model is released too, so the dialog holds no folder data until
        // DisplayAddToFavDialog builds it again.
        folderModel_.reset();
        picNew_.hide();
        // The dialog cannot be resized, so it shrinks to its content by itself.
        treeScroller_.hide();
    });
}

void frmEditFav::cmdResult_Click(int index) {
    FormGuard(kForm, "cmdResult_Click", [&] {
        if (index == 0) {
            // Tag becomes exactly "y", the value AddPageToFavorites compares against.
            tag_.assign(1, 'y');
            if (folderTree_) {
                // The selection is read only on Ok. With no tree, or no selected row,
                // selectedFolderId_ keeps the value it had, which is 0 after
                // DisplayAddToFavDialog.
                if (Gtk::TreeIter row = folderTree_->get_selection()->get_selected()) {
                    selectedFolderId_ = (*row)[columns_.id];
                }
            }
        } else {
            tag_.clear();
        }
        // Hiding ends the loop in ShowModal, which then returns to its caller.
        hide();
    });
}

void frmEditFav::cmdNew_Click(int index) {
    FormGuard(kForm, "cmdNew_Click", [&] {
        // A second instance on the stack asks for the caption and description. It never builds a
        // folder tree and is destroyed when this handler returns.
        frmEditFav second(favorites_);
        second.ResetfrmEditFav("", "", "Description:", "Add");
        second.ShowModal(this);
        // An empty tag means the second dialog was cancelled, so nothing is created.
        if (second.Tag().empty()) {
            return;
        }
        const std::string caption = second.txtCaption.get_text();
        const std::string description = second.txtUrl.get_text();
        Gtk::TreeIter selected;
        if (folderTree_) {
            selected = folderTree_->get_selection()->get_selected();
        }
        // The selection is read before the store changes, since where a new folder goes depends on
        // it; the id is 0 when nothing is selected.
        const int selectedId = selected ? static_cast<int>((*selected)[columns_.id]) : 0;
        Gtk::TreeIter added;
        if (index == 0) {
            // A category always goes to the top level and is appended last, whatever is selected.
            FavNode* node = Store().AddFavCategory(caption, description, true, kStateUnchecked);
            if (node && folderModel_) {
                added = folderModel_->append();
                SetFolderRow(*added, columns_, node->caption, node->id, kImgCategory, kImgCategory,
                             kStateUnchecked);
            }
        } else if (FavNode* parent = selectedId > 0 ? Store().FindNode(selectedId) : nullptr) {
            // A folder needs a selected row whose node still exists in the store; with nothing
            // selected, New Folder adds nothing.
            FavNode* node =
                Store().AddFavFolder(parent, caption, description, true, kStateUnchecked);
            // A row is added only when the store returned the new node, so the tree never shows a
            // node the store lacks.
            if (node && selected) {
                // Folders come first among their siblings, as in the favorites.
                added = folderModel_->prepend(selected->children());
                SetFolderRow(*added, columns_, node->caption, node->id, kImgFolderClosed,
                             kImgFolderOpen, kStateUnchecked);
            }
        }
        // The new row is expanded to, focused, selected and scrolled into view, so it is the
        // folder that Ok will pick up.
        if (added && folderTree_) {
            const Gtk::TreeModel::Path path = folderModel_->get_path(added);
            folderTree_->expand_to_path(path);
            folderTree_->grab_focus();
            folderTree_->get_selection()->select(added);
            folderTree_->scroll_to_row(path);
        }
    });
}

void frmEditFav::ShowModal(Gtk::Window* owner) {
    FormGuard(kForm, "Show", [&] {
        // The dialog is never made transient for itself; a null owner leaves the transient parent
        // as it was.
        if (owner && owner != this) {
            set_transient_for(*owner);
        }
        show();
        winctl::FocusWindow(*this);
        // Typing starts in the caption box.
        txtCaption.grab_focus();
        // A nested loop, as a modal dialog runs; the browsers' events go on arriving.
        while (get_visible()) {
            // iteration(true) blocks until an event arrives, so the loop does not spin; it ends
            // once cmdResult_Click hides the dialog, and the close box and Escape both go through
            // it.
            Glib::MainContext::get_default()->iteration(true);
        }
    });
}

bool AddPageToFavorites(frmEditFav& dialog, frmFavorites& favorites, Gtk::Window& owner,
                        const std::string& title, const std::string& url,
                        const std::string& dialogTitle) {
    bool added = false;
    FormGuard(kForm, "AddPageToFavorites", [&] {
        // The second box is labelled "Url:" here, while the nested new-item dialog labels it
        // "Description:".
        dialog.ResetfrmEditFav(title, url, "Url:", dialogTitle);
        dialog.DisplayAddToFavDialog();
        dialog.ShowModal(&owner);
        // A link is added only after Ok with a folder selected; Cancel, or Ok with no selection,
        // adds nothing.
        if (dialog.Tag() == "y" && dialog.SelectedFolderId() > 0) {
            FavoritesStore& store = favorites.Store();
            // FindNode may return null, in which case nothing is added and false is returned.
            if (FavNode* folder = store.FindNode(dialog.SelectedFolderId())) {
                // The link gets a check box, unchecked, like every link added in the
                // favorites window.
                added = store.AddFavFav(folder, dialog.txtCaption.get_text(),
                                        dialog.txtUrl.get_text(), true, kStateUnchecked) != nullptr;
            }
        }
    });
    // The dialog goes back to its normal height whatever happened above.
    dialog.ResetMeHeight();
    // True only when AddFavFav returned a node.
    return added;
}

}  // namespace vz
