/*
 * Runs the favorites window, which holds a find box, a tree of the favorites with check boxes, a
 * context menu, a move/copy drop menu and the favorites menu built from the store. The tree view
 * shows the model of mirror_, which follows store_ through the observer set in the constructor.
 * Edits go to the store and reach the view that way, and the store calls RebuildFavMenu through
 * the callback set beside it. Nodes are remembered by id (currentId_, lastSelectedId_,
 * pendingOpenId_, pressedId_) and looked up again with FindNode. Closing only hides the window;
 * Form_Unload, which runs once, saves the favorites and empties the store, and the destructor
 * calls it too.
 */
#include "favorites/frmFavorites.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/tooltip.h>

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "favorites/FavoritesRules.h"
#include "favorites/frmEditFav.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

// Form name passed to every FormGuard call in this file, together with the method's name.
constexpr const char* kForm = "frmFavorites";

}  // namespace

// ---- Keyword box ---------------------------------------------------------------------

// ---- Construction --------------------------------------------------------------------

frmFavorites::frmFavorites() {
    set_title("Favorites");
    set_default_size(320, 480);
    // The node images are loaded from the image folder and shared with the edit dialog's tree
    // through NodeImages.
    images_ = std::make_unique<FavNodeImages>(Paths().imageFolder);
    // From here on, every store change is passed to mirror_, which keeps the tree's model in step.
    store_.SetObserver(&mirror_);
    store_.SetOnMenuRebuilt([this] { RebuildFavMenu(); });
    BuildLayout();
    BuildMenus();
    // Order matters: BuildLayout sets checkCell_, which ConnectTree then connects.
    ConnectTree();
    // The close box only hides the window; the window stays loaded.
    signal_delete_event().connect([this](GdkEventAny*) {
        // true means the close box: the window is hidden, not unloaded.
        Form_QueryUnload(true);
        return true;
    });
}

frmFavorites::~frmFavorites() {
    // Both idle callbacks capture this, so they are disconnected before the members they touch are
    // destroyed.
    retireIdle_.disconnect();
    dropIdle_.disconnect();
    Form_Unload();
    // The store's callbacks are detached after Form_Unload, so the store no longer calls into this
    // window's members.
    store_.SetObserver(nullptr);
    store_.SetOnMenuRebuilt(nullptr);
    store_.SetQuickLinkBar(nullptr);
}

void frmFavorites::BuildLayout() {
    cmdFind.set_image_from_icon_name("edit-find", Gtk::ICON_SIZE_BUTTON);
    cmdFind.set_tooltip_text("Find in Favorites");
    cmdFind.set_relief(Gtk::RELIEF_NONE);
    cmdFind.signal_clicked().connect([this] { cmdFind_Click(); });
    txtFind.set_hexpand(true);
    // Enter in the box searches, as the button does.
    txtFind.get_entry()->signal_activate().connect([this] { cmdFind_Click(); });
    picFind_.set_spacing(2);
    picFind_.pack_start(txtFind, Gtk::PACK_EXPAND_WIDGET);
    picFind_.pack_start(cmdFind, Gtk::PACK_SHRINK);

    tvFav.set_model(mirror_.Model());
    // true asks for the check-box column. The returned cell is connected in ConnectTree, which
    // allows for it being null.
    checkCell_ = SetUpFavTreeView(tvFav, columns_, *images_, true);
    tvFav.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller_.set_shadow_type(Gtk::SHADOW_IN);
    scroller_.set_margin_start(2);
    scroller_.add(tvFav);

    cmdClose.set_label("Close");
    cmdClose.signal_clicked().connect([this] { Form_QueryUnload(true); });
    bottomRow_.set_halign(Gtk::ALIGN_END);
    bottomRow_.pack_start(cmdClose, Gtk::PACK_SHRINK);

    layout_.set_spacing(4);
    layout_.set_border_width(4);
    layout_.pack_start(picFind_, Gtk::PACK_SHRINK);
    layout_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    layout_.pack_start(bottomRow_, Gtk::PACK_SHRINK);
    add(layout_);
    layout_.show_all();
}

void frmFavorites::BuildMenus() {
    static const char* const kAddCaptions[] = {"Category", "Folder", "Bookmark - Link"};
    // Index i reaches mnuFavAddAction_Click as 0 for Category, 1 for Folder and 2 for Bookmark -
    // Link.
    for (int i = 0; i < 3; ++i) {
        Gtk::MenuItem& item = mnuFavAddAction[static_cast<std::size_t>(i)];
        item.set_label(kAddCaptions[i]);
        item.signal_activate().connect([this, i] { mnuFavAddAction_Click(i); });
        mnuFavAddMenu.append(item);
    }
    mnuFavAdd.set_submenu(mnuFavAddMenu);
    mnuFav.append(mnuFavAdd);
    for (int i = 0; i < 9; ++i) {
        Gtk::MenuItem* item = nullptr;
        // Items 0, 3 and 6 are separators without handlers and item 4 is the check item. Every
        // other item calls mnuFavAction_Click with its own index, and only 7 and 8 get their
        // labels here.
        if (i == 0 || i == 3 || i == 6) {
            // Gtk::manage hands each item to the menu it is appended to, which frees it.
            item = Gtk::manage(new Gtk::SeparatorMenuItem());
        } else if (i == 4) {
            item = Gtk::manage(new Gtk::CheckMenuItem());
        } else {
            item = Gtk::manage(new Gtk::MenuItem());
            item->signal_activate().connect([this, i] { mnuFavAction_Click(i); });
        }
        mnuFavAction[static_cast<std::size_t>(i)] = item;
        mnuFav.append(*item);
    }
    // A check item changes its own mark before its handlers run; the window sets the mark
    // from the node instead, so it listens to the activation only.
    mnuFavAction[4]->signal_activate().connect([this] { mnuFavAction_Click(4); });
    mnuFavAction[7]->set_label("Import IE Favorites");
    mnuFavAction[8]->set_label("Export to ...");
    mnuFav.attach_to_widget(tvFav);
    mnuFav.show_all();

    // The drop menu only records the pick in dropMenuPick_: 1 for move, 2 for copy, 4 for cancel.
    mnuDropMove.signal_activate().connect([this] { dropMenuPick_ = 1; });
    mnuDropCopy.signal_activate().connect([this] { dropMenuPick_ = 2; });
    mnuDropCancel.signal_activate().connect([this] { dropMenuPick_ = 4; });
    mnuDrop.append(mnuDropMove);
    mnuDrop.append(mnuDropCopy);
    mnuDrop.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    mnuDrop.append(mnuDropCancel);
    mnuDrop.attach_to_widget(tvFav);
    mnuDrop.show_all();
}

void frmFavorites::ConnectTree() {
    tvFav.get_selection()->signal_changed().connect([this] { OnSelectionChanged(); });
    // Connected before the view's own handlers, so a right press can show the menu and stop the
    // default handling, and a left press is seen before the selection moves.
    tvFav.signal_button_press_event().connect(
        [this](GdkEventButton* e) { return OnTreeButtonPress(e); }, false);
    tvFav.signal_button_release_event().connect(
        [this](GdkEventButton* e) { return OnTreeButtonRelease(e); }, false);
    tvFav.signal_popup_menu().connect([this] {
        // The keyboard menu request has no pointer position, so no node is passed.
        ShowFavMenu(nullptr);
        return true;
    });
    if (checkCell_) {
        checkCell_->signal_toggled().connect([this](const Glib::ustring& path) {
            // The toggled signal gives a path string, which is turned back into the node of that
            // row.
            tvFav_CheckBoxClick(NodeAtPath(Gtk::TreeModel::Path(path)));
        });
    }
    tvFav.set_has_tooltip(true);
    tvFav.signal_query_tooltip().connect(
        [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tip) {
            return OnQueryTooltip(x, y, keyboard, tip);
        });

    // Nodes are dragged inside the tree only. The tree's own handling would move rows of
    // its model; the window takes over motion and drop and changes the store instead.
    const std::vector<Gtk::TargetEntry> targets = {
        Gtk::TargetEntry("application/x-vaviv-favorite-node", Gtk::TARGET_SAME_WIDGET, 0)};
    // Only button 1 starts a drag, and TARGET_SAME_WIDGET keeps drops inside this tree.
    tvFav.enable_model_drag_source(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    tvFav.enable_model_drag_dest(targets, Gdk::ACTION_MOVE);
    tvFav.signal_drag_begin().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& c) { OnDragBegin(c); });
    tvFav.signal_drag_motion().connect([this](const Glib::RefPtr<Gdk::DragContext>& c, int x, int y,
                                              guint time) { return OnDragMotion(c, x, y, time); },
                                       false);
    tvFav.signal_drag_drop().connect([this](const Glib::RefPtr<Gdk::DragContext>& c, int x, int y,
                                            guint time) { return OnDragDrop(c, x, y, time); },
                                     false);
    tvFav.signal_drag_leave().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
            // Leaving the tree drops the highlight and forgets the target, so a later drop cannot
            // use a stale id.
            ClearDropHighlight();
            dropTargetId_ = 0;
        },
        false);
    tvFav.signal_drag_end().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& c) { OnDragEnd(c); });
}

// ---- Load and unload -----------------------------------------------------------------

void frmFavorites::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        // The default path from Paths() applies only when no file is set yet.
        if (store_.FavFile().empty()) {
            store_.SetFavFile(Paths().favorites);
        }
        // The box shares the keyword history of the program's other find boxes.
        keywordBox_.SetKeywords(ReadFindKeywords(Paths().findKeywords));
        // Registered so that the shared keyword history also reaches this box; Form_Unload
        // unregisters it.
        RegisterFindKeywordBox(&keywordBox_);
    });
}

void frmFavorites::Form_Unload() {
    // unloaded_ makes the save and clear run once, although both Form_QueryUnload(false) and the
    // destructor call this.
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    FormGuard(kForm, "Form_Unload", [&] {
        UnregisterFindKeywordBox(&keywordBox_);
        dragTimer_.disconnect();
        // Saved before Clear, while the store still holds the nodes.
        store_.SaveFavToFile(store_.FavFile());
        store_.Clear();
        // mirror_ is told after the store is emptied so that its rows go as well.
        mirror_.OnCleared();
        submenus_.clear();
        if (favMenu_) {
            // The menu is moved to retiredMenus_ rather than destroyed here, as RebuildFavMenu
            // does with a replaced menu.
            retiredMenus_.push_back(std::move(favMenu_));
        }
    });
}

void frmFavorites::Form_QueryUnload(bool fromCloseBox) {
    FormGuard(kForm, "Form_QueryUnload", [&] {
        if (!fromCloseBox) {
            Form_Unload();
            return;
        }
        hide();
        Gtk::Window* main = MainWindow();
        // The focus goes back to the main window only when it is on screen.
        if (main && main->get_visible()) {
            winctl::FocusWindow(*main);
        }
    });
}

void frmFavorites::ShowOwned(Gtk::Window* owner) {
    FormGuard(kForm, "Show", [&] {
        if (owner && owner != this) {
            set_transient_for(*owner);
        }
        // Unlike frmEditFav::ShowModal, this returns at once: no nested loop runs.
        winctl::FocusWindow(*this);
    });
}

void frmFavorites::LoadFavFromFile(const std::string& path, Gtk::Window* owner) {
    FormGuard(kForm, "LoadFavFromFile", [&] {
        // An empty path keeps the file already set in the store.
        if (!path.empty()) {
            store_.SetFavFile(path);
        }
        // The rows are built in one pass once the store holds the whole file; the store
        // rebuilds the menu itself.
        store_.SetObserver(nullptr);
        FavLoadResult result;
        try {
            result = store_.LoadFavFromFile(path);
        } catch (...) {
            // On an exception the observer is put back and the rows are rebuilt from whatever the
            // store holds before rethrowing, so mirror_ does not stay detached.
            store_.SetObserver(&mirror_);
            mirror_.Rebuild();
            throw;
        }
        store_.SetObserver(&mirror_);
        // Built apart from the view, which takes the finished rows in one go.
        tvFav.unset_model();
        mirror_.Rebuild();
        tvFav.set_model(mirror_.Model());
        // A malformed line, or a file that is there but cannot be read.
        if (result.errorNumber != 0) {
            std::string text = FormatErrorText(result.errorNumber, result.errorDescription,
                                               "LoadFavFromFile", OwnerKind::Form, kForm);
            // At start-up the owner is not on screen yet: the report waits until the kiosk
            // shows, so that an unattended kiosk serves its pages meanwhile instead of
            // waiting in front of an empty screen for someone to answer.
            if (owner && !owner->get_visible()) {
                // The text is copied into a callback that runs once, at the first idle moment.
                Glib::signal_idle().connect_once([text]() mutable { LogAllErrors(text); });
            } else {
                LogAllErrors(text);
            }
            // After an error the owner is not redrawn.
            return;
        }
        if (owner) {
            owner->queue_draw();
        }
    });
}

void frmFavorites::SetQuickLinkBar(QuickLinkBar* bar) {
    quickLinks_ = bar;
    // The pointer is kept here and handed to the store; the destructor passes null to the store.
    store_.SetQuickLinkBar(bar);
}

frmEditFav& frmFavorites::EditDialog() {
    // A dialog set in editDialog_ takes precedence; otherwise one is made on first use and kept
    // for later calls.
    if (editDialog_) {
        return *editDialog_;
    }
    if (!ownEditDialog_) {
        ownEditDialog_ = std::make_unique<frmEditFav>(*this);
    }
    return *ownEditDialog_;
}

Gtk::Window* frmFavorites::MainWindow() {
    return AppForms().wb;
}

Gtk::Window* frmFavorites::DialogOwner() {
    // Over this window while it is shown, so that the dialog cannot end up beneath it.
    return get_visible() ? this : MainWindow();
}

// ---- Favorites menu ------------------------------------------------------------------

void frmFavorites::RebuildFavMenu() {
    FormGuard(kForm, "ReloadTopLevelFavMenu", [&] {
        // The old menu is parked in retiredMenus_ and freed by an idle callback instead of during
        // this call. While one idle is pending it serves any number of rebuilds.
        if (favMenu_) {
            retiredMenus_.push_back(std::move(favMenu_));
            if (!retireIdle_.connected()) {
                retireIdle_ = Glib::signal_idle().connect([this] {
                    retiredMenus_.clear();
                    // Returning false makes the idle callback run only once.
                    return false;
                });
            }
        }
        // submenus_ holds pointers into the old menu, so it is emptied before the new menu fills
        // it again.
        submenus_.clear();
        favMenu_ = std::make_unique<Gtk::Menu>();
        FillMenu(*favMenu_, store_.Menu());
        favMenu_->show();
    });
}

void frmFavorites::FillMenu(Gtk::Menu& menu, const std::vector<FavMenuItem>& items) {
    for (const FavMenuItem& entry : items) {
        // Entries carrying kFavMenuSeparatorId become separators and get no handler.
        if (entry.commandId == kFavMenuSeparatorId) {
            auto* separator = Gtk::manage(new Gtk::SeparatorMenuItem());
            separator->show();
            menu.append(*separator);
            continue;
        }
        // Captions are shown as they are: an underscore is not a mnemonic.
        auto* item = Gtk::manage(new Gtk::MenuItem(entry.caption, false));
        // Shown one by one as they are made: showing a whole large menu at once afterwards
        // costs far more.
        item->show();
        if (entry.submenu) {
            auto* sub = Gtk::manage(new Gtk::Menu());
            FillMenu(*sub, entry.items);
            // The submenu itself stays hidden: its entry pops it up, and a menu marked
            // visible beforehand never does.
            item->set_submenu(*sub);
            // Kept by node id so that SubmenuFor can find this entry's submenu later; the pointer
            // stays valid only until the next rebuild clears the map.
            submenus_[entry.nodeId] = sub;
        } else {
            // The command is captured by value. menuCommand_ is checked when the item is
            // activated, so it may be set after the menu is built.
            const int command = entry.commandId;
            item->signal_activate().connect([this, command] {
                if (menuCommand_) {
                    menuCommand_(command);
                }
            });
        }
        menu.append(*item);
    }
}

Gtk::Menu* frmFavorites::SubmenuFor(int nodeId) {
    auto it = submenus_.find(nodeId);
    // Null when the id has no submenu, for example after a rebuild dropped it.
    return it == submenus_.end() ? nullptr : it->second;
}

// ---- Tree ----------------------------------------------------------------------------

FavNode* frmFavorites::NodeAtPath(const Gtk::TreeModel::Path& path) const {
    // An empty path, meaning no row, gives null instead of a lookup with an invalid iterator.
    if (path.empty()) {
        return nullptr;
    }
    return mirror_.NodeAt(mirror_.Model()->get_iter(path));
}

FavNode* frmFavorites::NodeAtWidgetPoint(int x, int y) const {
    int bx = 0;
    int by = 0;
    // get_path_at_pos works in bin-window coordinates, so the event's widget point is converted
    // first.
    tvFav.convert_widget_to_bin_window_coords(x, y, bx, by);
    Gtk::TreeModel::Path path;
    if (!tvFav.get_path_at_pos(bx, by, path)) {
        return nullptr;
    }
    return NodeAtPath(path);
}

FavNode* frmFavorites::SelectedNode() const {
    // get_selection is not const, hence the cast; no row selected gives whatever NodeAt returns
    // for an empty iterator.
    return mirror_.NodeAt(const_cast<Gtk::TreeView&>(tvFav).get_selection()->get_selected());
}

FavNode* frmFavorites::CurrentNode() const {
    // An id of 0 or less means no current node.
    return currentId_ > 0 ? store_.FindNode(currentId_) : nullptr;
}

void frmFavorites::SelectNode(FavNode* node) {
    Gtk::TreeIter row = mirror_.RowOf(node);
    if (!row) {
        return;
    }
    Gtk::TreeModel::Path path = mirror_.Model()->get_path(row);
    Gtk::TreeModel::Path parent = path;
    // up() moves to the parent path. For a top-level row that path is empty, so nothing is
    // expanded and only the row's ancestors ever open.
    if (parent.up() && !parent.empty()) {
        tvFav.expand_to_path(parent);
    }
    tvFav.get_selection()->select(row);
    tvFav.scroll_to_row(path);
}

void frmFavorites::OnSelectionChanged() {
    FormGuard(kForm, "tvFav_SelChanged", [&] {
        // Selection changes caused while mirror_ rewrites its rows are ignored.
        if (mirror_.Changing()) {
            return;
        }
        FavNode* node = SelectedNode();
        if (!node) {
            return;
        }
        // Only one branch is open at a time: the node that was selected before closes
        // unless the new one lies inside it, and a newly selected container opens.
        if (FavNode* last = lastSelectedId_ > 0 ? store_.FindNode(lastSelectedId_) : nullptr) {
            // The previous node closes unless the new one is that node itself or lies below it.
            // For example, moving from category X to a folder inside X leaves X open, while moving
            // to category Y closes X.
            if (last != node && !IsBelow(node, last)) {
                if (Gtk::TreeIter row = mirror_.RowOf(last)) {
                    tvFav.collapse_row(mirror_.Model()->get_path(row));
                }
            }
        }
        lastSelectedId_ = node->id;
        if (node->IsContainer()) {
            if (Gtk::TreeIter row = mirror_.RowOf(node)) {
                tvFav.expand_row(mirror_.Model()->get_path(row), false);
            }
            // A container only opens in the tree and never opens a link.
            return;
        }
        // Selections made while the context menu is prepared do not open anything.
        if (!favMenuTag_.empty()) {
            return;
        }
        GdkEvent* event = gtk_get_current_event();
        // The event behind the change decides what happens. A button press defers the open, while
        // a key press, a release or no event at all opens the link at once.
        const bool press = event && event->type == GDK_BUTTON_PRESS;
        const guint button = press ? event->button.button : 0;
        if (event) {
            // gtk_get_current_event returns a copy that the caller must free.
            gdk_event_free(event);
        }
        if (press) {
            // A press may start a drag of the link rather than pick it: it opens at the
            // release. Other buttons only point at it.
            if (button == 1) {
                // The open waits for the release, which OnTreeButtonRelease handles.
                pendingOpenId_ = node->id;
            }
            return;
        }
        OpenLink(node);
    });
}

void frmFavorites::OpenLink(FavNode* node) {
    // Nodes whose image is kImgCategory or lower, and nodes with an id of 0 or less, never open.
    if (!node || node->image <= kImgCategory || node->id <= 0) {
        return;
    }
    const std::string url = store_.GetUrlFromCollection(node->id);
    // Nothing happens unless the store has a URL for the node and an openLink_ callback is set.
    if (!url.empty() && openLink_) {
        openLink_(url);
    }
}

bool frmFavorites::OnTreeButtonPress(GdkEventButton* event) {
    return FormGuard(kForm, "tvFav_MouseDown", [&] {
        // Double and triple clicks come as other event types and pass to the view untouched.
        if (event->type != GDK_BUTTON_PRESS) {
            return false;
        }
        FavNode* node = NodeAtWidgetPoint(static_cast<int>(event->x), static_cast<int>(event->y));
        if (event->button == 3) {
            // A right press shows the menu for the node under the pointer, possibly none.
            // Returning true keeps the view from moving the selection.
            ShowFavMenu(node, reinterpret_cast<GdkEvent*>(event));
            return true;
        }
        if (event->button == 1) {
            // The view's default handling runs after this one and selects the row, and
            // OnSelectionChanged then sets pendingOpenId_. So any pending open from an earlier
            // press is cleared here first.
            pressedId_ = node ? node->id : 0;
            pendingOpenId_ = 0;
        }
        return false;
    });
}

bool frmFavorites::OnTreeButtonRelease(GdkEventButton* event) {
    FormGuard(kForm, "tvFav_MouseUp", [&] {
        if (event->button != 1 || pendingOpenId_ == 0) {
            return;
        }
        FavNode* node = store_.FindNode(pendingOpenId_);
        pendingOpenId_ = 0;
        // The link opens only while its node is still the selection; if the selection moved in the
        // meantime, nothing opens.
        if (node && node == SelectedNode()) {
            OpenLink(node);
        }
    });
    // Always false, so the view's own release handling, drags included, still runs.
    return false;
}

bool frmFavorites::OnQueryTooltip(int x, int y, bool keyboard,
                                  const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    return FormGuard(kForm, "tvFav_GetInfoTip", [&] {
        Gtk::TreeIter row;
        // Picks the row under the pointer, or the cursor row for a keyboard tooltip; with none
        // there is no tooltip.
        if (!tvFav.get_tooltip_context_iter(x, y, keyboard, row)) {
            return false;
        }
        FavNode* node = mirror_.NodeAt(row);
        if (!node || node->id <= 0) {
            return false;
        }
        const std::string tip = FavTipText(store_.GetUrlFromCollection(node->id));
        // No tip text means no tooltip is shown.
        if (tip.empty()) {
            return false;
        }
        tooltip->set_text(tip);
        // The tooltip is tied to this row's area, so it is asked for again when the pointer moves
        // to another row.
        tvFav.set_tooltip_row(tooltip, mirror_.Model()->get_path(row));
        return true;
    });
}

void frmFavorites::tvFav_CheckBoxClick(FavNode* node) {
    FormGuard(kForm, "tvFav_CheckBoxClick", [&] {
        if (!node) {
            return;
        }
        // The new state is derived from the node's current state image.
        const int state = NextCheckState(node->stateImage);
        store_.SetStateImage(*node, state);
        // The clicked row is selected, which runs OnSelectionChanged like any other selection.
        SelectNode(node);
        // The store then applies the same state to the nodes it relates to this one.
        store_.CheckUncheckNodes(node, state);
        // The visitor's choice is kept at once, not only when the program ends.
        store_.SaveFavToFile(store_.FavFile());
    });
}

// ---- Find ----------------------------------------------------------------------------

void frmFavorites::cmdFind_Click() {
    FormGuard(kForm, "cmdFind_Click", [&] {
        // The text is read from the combo box's entry, so typed and picked keywords are treated
        // alike.
        const std::string text = txtFind.get_entry_text();
        if (text.empty()) {
            return;
        }
        // The keyword goes into the find history even when it has no match.
        AddToFindCombos(text);
        FavNode* node = store_.FindByCaption(text);
        if (!node) {
            winctl::ShowMessageBox("No matches found for >>" + text + "<<", this,
                                   mb::kIconInformation, "Search Favorites");
            return;
        }
        tvFav.grab_focus();
        // Selecting goes through OnSelectionChanged, which opens a selected link when the current
        // event is not a button press and favMenuTag_ is empty.
        SelectNode(node);
    });
}

}  // namespace vz
