// The favorites window's context menu, its actions, the import and drag and drop.

#include <gdkmm/cursor.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>

#include "browser/AppForms.h"
#include "core/modMain.h"
#include "favorites/FavoritesRules.h"
#include "favorites/frmEditFav.h"
#include "favorites/frmFavorites.h"
#include "kiosk/frmLogin.h"
#include "winctl/FolderPicker.h"
#include "winctl/MessageBox.h"
#include "winctl/PopupMenu.h"

namespace vz {

namespace {

constexpr const char* kForm = "frmFavorites";

// The drop menu's commands.
constexpr int kDropMove = 1;
constexpr int kDropCopy = 2;

}  // namespace

// ---- Context menu --------------------------------------------------------------------

void frmFavorites::ShowFavMenu(FavNode* highlighted, const GdkEvent* trigger) {
    // A right click while the menu is up (or while one of its actions runs) waits its turn.
    if (!favMenuTag_.empty()) {
        return;
    }
    FormGuard(kForm, "tvFav_RightClick", [&] {
        favMenuTag_.assign(1, 'a');
        currentCaption_.clear();
        FavNode* node = highlighted ? highlighted : SelectedNode();
        currentId_ = node ? node->id : 0;
        if (node) {
            // Selected without taking the focus; the tag keeps a link from opening.
            if (Gtk::TreeIter row = RowOf(node)) {
                tvFav.get_selection()->select(row);
            }
            currentCaption_ = node->caption;
        }
        const bool onQuickLinks = node && store_.DoesQuickLinkBtnExists(node->id);
        const FavContextMenuTexts texts = MakeFavContextMenuTexts(node, onQuickLinks);
        mnuFavAction[1]->set_label(texts.edit);
        mnuFavAction[2]->set_label(texts.remove);
        auto* autoStart = static_cast<Gtk::CheckMenuItem*>(mnuFavAction[4]);
        autoStart->set_label(texts.autoStart);
        autoStart->set_active(texts.autoStartChecked);
        autoStartChecked_ = texts.autoStartChecked;
        mnuFavAction[5]->set_label(texts.quickLink);
        quickLinkTag_ = texts.quickLinkTag;
        // Without a node only a new category can be made; the rest needs a node.
        for (int i : {1, 2, 4, 5, 7}) {
            mnuFavAction[static_cast<std::size_t>(i)]->set_sensitive(texts.forNode);
        }
        mnuFavAddAction[1].set_sensitive(texts.addFolderOrLink);
        mnuFavAddAction[2].set_sensitive(texts.addFolderOrLink);
        // "Export to ..." has nothing to do in the kiosk.
        mnuFavAction[8]->set_sensitive(false);
        winctl::PopupMenuAndWait(mnuFav, tvFav, trigger);
    });
    favMenuTag_.clear();
}

void frmFavorites::mnuFavAction_Click(int index) {
    FormGuard(kForm, "mnuFavAction_Click", [&] {
        switch (index) {
            case 1:
                EditCurrent();
                break;
            case 2:
                DeleteCurrent();
                break;
            case 4:
                ToggleAutoStart();
                break;
            case 5:
                ToggleQuickLink();
                break;
            case 7:
                ImportIEFavorites();
                break;
            default:
                break;
        }
    });
}

void frmFavorites::EditCurrent() {
    FavNode* node = CurrentNode();
    if (!node) {
        return;
    }
    const int id = node->id;
    const bool container = node->IsContainer();
    frmEditFav& dialog = EditDialog();
    dialog.ResetfrmEditFav(node->caption, store_.GetUrlFromCollection(id),
                           container ? "Description:" : "Url:", "Edit");
    dialog.ShowModal(DialogOwner());
    if (dialog.Tag().empty()) {
        return;
    }
    // The node may have gone while the dialog was open.
    node = store_.FindNode(id);
    if (!node) {
        return;
    }
    store_.RemoveFromUrlCollection(id);
    store_.AddToUrlCollection(id, dialog.txtUrl.get_text());
    const std::string caption = dialog.txtCaption.get_text();
    // An empty caption keeps the old one.
    if (caption.empty()) {
        return;
    }
    store_.SetCaption(*node, caption);
    store_.ReloadTopLevelFavMenu();
}

void frmFavorites::RemoveQuickLinks(const FavNode& node) {
    if (!quickLinks_) {
        return;
    }
    if (quickLinks_->HasButton(node.id)) {
        quickLinks_->RemoveButton(node.id);
    }
    for (const auto& child : node.children) {
        RemoveQuickLinks(*child);
    }
}

void frmFavorites::DeleteCurrent() {
    FavNode* node = CurrentNode();
    if (!node) {
        return;
    }
    const int id = node->id;
    const int answer = winctl::ShowMessageBox("Proceed to delete: " + currentCaption_, this,
                                              mb::kYesNo | mb::kIconQuestion, "Delete Item");
    node = store_.FindNode(id);
    if (answer != mb::kIdYes || !node) {
        return;
    }
    tvFav.grab_focus();
    // A button of a deleted favorite would lead nowhere: the buttons of everything below
    // the node go with it.
    RemoveQuickLinks(*node);
    if (quickLinks_) {
        quickLinks_->QuickLinkVisible();
    }
    store_.DeleteNode(node);
    currentId_ = 0;
    store_.ReloadTopLevelFavMenu();
}

void frmFavorites::ToggleAutoStart() {
    FavNode* node = CurrentNode();
    if (!node) {
        return;
    }
    auto* item = static_cast<Gtk::CheckMenuItem*>(mnuFavAction[4]);
    if (autoStartChecked_) {
        item->set_active(false);
        item->set_label("Auto Start URL Off");
        store_.SetStateImage(*node, kStateUnchecked);
    } else {
        item->set_active(true);
        item->set_label("Auto Start URL On");
        store_.SetStateImage(*node, kStateChecked);
    }
    autoStartChecked_ = !autoStartChecked_;
}

void frmFavorites::ToggleQuickLink() {
    FavNode* node = CurrentNode();
    if (!node) {
        winctl::ShowMessageBox("Unable to add this item to the quick link bar.", this,
                               mb::kIconStop, "Error");
        return;
    }
    const int id = node->id;
    if (quickLinkTag_ == "r") {
        const int answer =
            winctl::ShowMessageBox("Proceed to remove " + node->caption + " from quick link bar",
                                   this, mb::kYesNo | mb::kIconQuestion, "");
        if (answer == mb::kIdYes && quickLinks_) {
            quickLinks_->RemoveButton(id);
        }
    } else if (quickLinks_) {
        if (node->IsContainer()) {
            quickLinks_->AddContainerButton(id, node->caption);
        } else {
            quickLinks_->AddLinkButton(id, node->caption);
        }
    }
    if (quickLinks_) {
        quickLinks_->QuickLinkVisible();
    }
    store_.ReloadTopLevelFavMenu();
    quickLinkTag_.clear();
}

void frmFavorites::mnuFavAddAction_Click(int index) {
    FormGuard(kForm, "mnuFavAddAction_Click", [&] {
        if (index < 0 || index > 2) {
            return;
        }
        frmEditFav& dialog = EditDialog();
        dialog.ResetfrmEditFav("", "", index < 2 ? "Description:" : "Url:", "Add");
        dialog.ShowModal(DialogOwner());
        if (dialog.Tag().empty()) {
            return;
        }
        const std::string caption = dialog.txtCaption.get_text();
        const std::string text = dialog.txtUrl.get_text();
        if (index == 0) {
            store_.AddFavCategory(caption, text, true, kStateUnchecked);
            return;
        }
        // A folder or link goes into the current node, or beside it when it is a link;
        // without a node there is no place for it.
        FavNode* parent = ContainerFor(CurrentNode());
        if (!parent) {
            return;
        }
        if (index == 1) {
            store_.AddFavFolder(parent, caption, text, true, kStateUnchecked);
        } else {
            store_.AddFavFav(parent, caption, text, true, kStateUnchecked);
        }
    });
}

// ---- Import --------------------------------------------------------------------------

void frmFavorites::ImportIEFavorites() {
    FavNode* node = CurrentNode();
    if (!node) {
        winctl::ShowMessageBox("Please select a Category or Folder to import.", this,
                               mb::kIconInformation, "Select a folder");
        return;
    }
    const int targetId = ContainerFor(node) ? ContainerFor(node)->id : 0;
    // Files from disk come in only for the administrator: the password first, then a
    // folder picker that stays inside the allowed places.
    frmLogin* login = LoginWindow();
    if (!login || !login->Authorize(this)) {
        return;
    }
    const std::optional<std::string> chosen =
        winctl::ShowFolderPicker(this, "Browser for download directory:");
    FavNode* target = targetId > 0 ? store_.FindNode(targetId) : nullptr;
    if (!chosen || chosen->empty() || !target) {
        return;
    }
    FavNode* folder =
        store_.AddFavFolder(target, ImportFolderName(*chosen), "", false, kStateUnchecked);
    if (!folder) {
        winctl::ShowMessageBox("Unable to create destination directory", this, mb::kIconStop,
                               "Error Importing IE Favorites");
        return;
    }
    const int folderId = folder->id;
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (window) {
        window->set_cursor(Gdk::Cursor::create(get_display(), Gdk::WATCH));
    }
    long count = 0;
    try {
        count = store_.ImportIEFavoritesFromPath(*chosen, folder);
    } catch (...) {
        if (window) {
            window->set_cursor();
        }
        throw;
    }
    if (window) {
        window->set_cursor();
    }
    folder = store_.FindNode(folderId);
    if (!folder) {
        return;
    }
    tvFav.grab_focus();
    SelectNode(folder);
    if (count > 0) {
        if (Gtk::TreeIter row = RowOf(folder)) {
            tvFav.expand_row(mirror_.Model()->get_path(row), false);
        }
        winctl::ShowMessageBox(std::to_string(count) + " IE URLs Imported.", this,
                               mb::kIconInformation, "IE URL Import");
        store_.ReloadTopLevelFavMenu();
    }
}

// ---- Drag and drop -------------------------------------------------------------------

void frmFavorites::OnDragBegin(const Glib::RefPtr<Gdk::DragContext>&) {
    FormGuard(kForm, "tvFav_BeginDrag", [&] {
        // A press that became a drag does not open the link it pressed on.
        pendingOpenId_ = 0;
        FavNode* source = pressedId_ > 0 ? store_.FindNode(pressedId_) : SelectedNode();
        dragSourceId_ = source ? source->id : 0;
        dropTargetId_ = 0;
        ClearDropHighlight();
        dragging_ = true;
        dragTimer_.disconnect();
        dragTimer_ = Glib::signal_timeout().connect([this] { return OnDragTimer(); }, 200);
    });
}

bool frmFavorites::OnDragTimer() {
    return FormGuard(kForm, "tmrDrag_Timer", [&] {
        if (!dragging_) {
            return false;
        }
        Glib::RefPtr<Gdk::Window> window = tvFav.get_window();
        if (!window) {
            return true;
        }
        int x = 0;
        int y = 0;
        Gdk::ModifierType mask;
        window->get_device_position(get_display()->get_default_seat()->get_pointer(), x, y, mask);
        // Near or beyond an edge of the tree the list scrolls by a line, so that every
        // node can be reached while dragging.
        constexpr int kEdge = 8;
        Glib::RefPtr<Gtk::Adjustment> v = tvFav.get_vadjustment();
        const double step = v->get_step_increment() > 0 ? v->get_step_increment() : 16;
        if (y < kEdge) {
            v->set_value(std::max(v->get_lower(), v->get_value() - step));
        } else if (y > window->get_height() - kEdge) {
            v->set_value(std::min(v->get_upper() - v->get_page_size(), v->get_value() + step));
        }
        return true;
    });
}

bool frmFavorites::OnDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                guint time) {
    // Only the tree's own nodes are dropped here; whatever else is dragged over it (a link
    // from a page, text) is refused.
    if (!dragging_) {
        context->drag_status(Gdk::DragAction(0), time);
        return true;
    }
    FormGuard(kForm, "tvFav_MouseMove", [&] {
        FavNode* target = NodeAtWidgetPoint(x, y);
        dropTargetId_ = target ? target->id : 0;
        if (target && target->id != dragSourceId_) {
            tvFav.set_drag_dest_row(mirror_.Model()->get_path(RowOf(target)),
                                    Gtk::TREE_VIEW_DROP_INTO_OR_AFTER);
        } else {
            ClearDropHighlight();
        }
    });
    context->drag_status(Gdk::ACTION_MOVE, time);
    return true;
}

bool frmFavorites::OnDragDrop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                              guint time) {
    if (!dragging_) {
        context->drag_finish(false, false, time);
        return true;
    }
    int sourceId = 0;
    int targetId = 0;
    FormGuard(kForm, "tvFav_MouseUp", [&] {
        FavNode* target = NodeAtWidgetPoint(x, y);
        sourceId = dragSourceId_;
        targetId = target ? target->id : 0;
    });
    // The tree's model is left alone: the store changes, and the rows follow it.
    context->drag_finish(true, false, time);
    ClearDropHighlight();
    dragSourceId_ = 0;
    dropTargetId_ = 0;
    // The drop menu waits for the visitor; the drag must be over before it opens.
    dropIdle_.disconnect();
    dropIdle_ = Glib::signal_idle().connect([this, sourceId, targetId] {
        FavNode* source = sourceId > 0 ? store_.FindNode(sourceId) : nullptr;
        FavNode* target = targetId > 0 ? store_.FindNode(targetId) : nullptr;
        if (source && (targetId == 0 || target)) {
            DropNode(source, target);
        }
        return false;
    });
    return true;
}

void frmFavorites::OnDragEnd(const Glib::RefPtr<Gdk::DragContext>&) {
    dragTimer_.disconnect();
    dragging_ = false;
    pressedId_ = 0;
    ClearDropHighlight();
}

void frmFavorites::ClearDropHighlight() {
    tvFav.unset_drag_dest_row();
}

void frmFavorites::DropNode(FavNode* source, FavNode* target) {
    FormGuard(kForm, "DropNode", [&] {
        const DropVerdict verdict = JudgeDrop(source, target);
        if (verdict == DropVerdict::kNothing) {
            return;
        }
        FavNode* created = nullptr;
        if (verdict == DropVerdict::kNewCategory) {
            // The folder becomes a category of its own, taken back should the drop be
            // cancelled.
            created =
                store_.AddFavCategory(source->caption, store_.GetUrlFromCollection(source->id),
                                      false, source->stateImage);
            if (!created) {
                return;
            }
            store_.SetStateImage(*created, source->stateImage);
            target = created;
        }
        const int createdId = created ? created->id : 0;
        const int sourceId = source->id;
        const int targetId = target->id;
        mnuDropMove.set_label(DropMoveCaption(source->caption, target->caption));
        mnuDropCopy.set_label(DropCopyCaption(source->caption, target->caption));
        dropMenuPick_ = 0;
        winctl::PopupMenuAndWait(mnuDrop, tvFav, nullptr);
        const int pick = dropMenuPick_;
        dropMenuPick_ = 0;

        // The menu ran a nested loop: look the nodes up again.
        source = store_.FindNode(sourceId);
        target = store_.FindNode(targetId);
        FavNode* newParent = ContainerFor(target);
        const int newParentId = newParent ? newParent->id : 0;
        const bool link = source && !source->IsContainer();
        bool success = false;
        if ((pick == kDropMove || pick == kDropCopy) && source && target) {
            success = store_.DragTreeNodes(source, target, pick == kDropMove);
        } else if (createdId > 0) {
            if (FavNode* made = store_.FindNode(createdId)) {
                store_.DeleteNode(made);
            }
        }
        if (!success) {
            return;
        }
        // The new parent is shown open and selected, a moved or copied link in view.
        if (FavNode* parent = newParentId > 0 ? store_.FindNode(newParentId) : nullptr) {
            SelectNode(parent);
            if (Gtk::TreeIter row = RowOf(parent)) {
                const Gtk::TreeModel::Path path = mirror_.Model()->get_path(row);
                tvFav.expand_row(path, false);
                if (link && !parent->children.empty()) {
                    if (Gtk::TreeIter last = RowOf(parent->children.back().get())) {
                        tvFav.scroll_to_row(mirror_.Model()->get_path(last));
                    }
                }
            }
        }
        store_.ReloadTopLevelFavMenu();
    });
}

}  // namespace vz
