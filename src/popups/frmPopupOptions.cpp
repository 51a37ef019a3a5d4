/*
 * Edits the allowed and disallowed site lists of the program-wide popup or block copy in a modal
 * dialog with two single-column views, mode option buttons, and Add, Remove, Clear, Copy, Move and
 * drag-and-drop actions. Every handler first edits the copy through Model(), then calls ShowList
 * or ShowLists to bring the view rows in line with it by an in-order merge. Rows exist only
 * between on_show, which fills them through FillLists, and hiding, which clears them through
 * EmptyLists; listsFilled_ makes ShowList do nothing in between. Close saves the lists and hides
 * the window, which ends the nested loop in ShowModal. A press on an already selected row keeps
 * the multi-row selection until the release, so that a drag can carry every selected row.
 */
#include "popups/frmPopupOptions.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/buttonbox.h>

#include <algorithm>
#include <cstddef>

#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "popups/BlockCopy.h"
#include "popups/PopupCopy.h"
#include "popups/SiteListEditing.h"

namespace vz {

namespace {

// Both windows report their errors under the name of the window they were copied from.
constexpr const char* kForm = "frmPopupOptions";

// The only drag format: the text built by DragText from the selected positions and read back by
// DropText.
constexpr const char* kDragTarget = "text/plain";

// Creates a left-aligned, wrapping label owned by whatever container it is attached to, and
// records it so LabelTexts lists the fixed texts in creation order. The 40-character width makes
// long captions wrap instead of widening their grid column.
Gtk::Label* MakeLabel(const std::string& text, std::vector<Gtk::Label*>& labels) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0.0f);
    label->set_line_wrap(true);
    label->set_max_width_chars(40);
    labels.push_back(label);
    return label;
}

}  // namespace

// Both stores use the one single-column record. The lists are set up before BuildLayout attaches
// their frames. show_all on the content area makes the widgets visible without showing the dialog.
frmPopupOptions::frmPopupOptions(SiteListEditorKind kind)
    : kind_(kind),
      allowedStore_(Gtk::ListStore::create(columns_)),
      disallowedStore_(Gtk::ListStore::create(columns_)) {
    const bool popup = kind_ == SiteListEditorKind::Popup;
    set_title(popup ? "Popup Options" : "URL Block keywords Options");
    set_modal(true);
    set_resizable(false);
    // The window is closed only with Close: no close box, and the window manager's close
    // request is refused.
    set_deletable(false);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    // Connected before the default handler and returning true, so GTK neither hides nor destroys
    // the window on a close request.
    signal_delete_event().connect([](GdkEventAny*) { return true; }, false);
    // Close is the cancel button: Esc presses it.
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Escape goes through cmdClose_Click, so it saves the lists just as the Close button
            // does.
            if (event->keyval == GDK_KEY_Escape) {
                cmdClose_Click();
                return true;
            }
            return false;
        },
        false);

    // Only the popup editor starts the address box with a scheme.
    txtUrlAddress.set_text(popup ? "http://" : "");
    SetUpList(false);
    SetUpList(true);
    BuildLayout();
    get_content_area()->show_all();
    // The connection is kept so that the destructor can cut it.
    hiddenConnection_ = signal_hide().connect([this] { EmptyLists(); });
}

frmPopupOptions::~frmPopupOptions() {
    // Destroying a shown window hides it, when the views are going anyway.
    hiddenConnection_.disconnect();
}

// ---- Building --------------------------------------------------------------------------

void frmPopupOptions::SetUpList(bool right) {
    // Gives the view its store and one header-less text column. Search is off, so typing does not
    // open a find box.
    Gtk::TreeView& tree = List(right);
    tree.set_model(Store(right));
    tree.append_column("", columns_.text);
    tree.set_headers_visible(false);
    tree.set_enable_search(false);
    tree.get_column(0)->set_sizing(Gtk::TREE_VIEW_COLUMN_AUTOSIZE);
    tree.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    // Every selection change is refused while holdSelection_ is set. This keeps a multi-row
    // selection while a press on a selected row may still become a drag.
    tree.get_selection()->set_select_function([this](const Glib::RefPtr<Gtk::TreeModel>&,
                                                     const Gtk::TreeModel::Path&,
                                                     bool) { return !holdSelection_; });
    // Connected before the default handlers, so OnListPress sets holdSelection_ before the default
    // press handling would select the pressed row alone.
    tree.signal_button_press_event().connect(
        [this, right](GdkEventButton* event) { return OnListPress(right, event); }, false);
    tree.signal_button_release_event().connect(
        [this, right](GdkEventButton* event) { return OnListRelease(right, event); }, false);

    // Long entries are scrolled into view sideways; the column follows the widest entry.
    Gtk::ScrolledWindow& scroll = right ? disallowedScroll_ : allowedScroll_;
    scroll.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroll.set_shadow_type(Gtk::SHADOW_IN);
    // A minimum size, so that empty lists still show a usable drop area.
    scroll.set_size_request(260, 220);
    scroll.add(tree);
    SetUpDragAndDrop(right);
}

void frmPopupOptions::SetUpDragAndDrop(bool right) {
    // Drags carry positions in this window's lists, which mean nothing to other programs,
    // so they neither leave nor enter the program.
    const std::vector<Gtk::TargetEntry> targets{
        Gtk::TargetEntry(kDragTarget, Gtk::TARGET_SAME_APP, 0)};
    Gtk::TreeView& tree = List(right);
    // Only button 1 starts a drag. With the copy action GTK never deletes the source rows itself;
    // moving is done by the Move buttons.
    tree.enable_model_drag_source(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
    tree.signal_drag_begin().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&) { dragging_ = true; });
    tree.signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
        // Both flags are cleared at drag end, so the next press starts afresh.
        dragging_ = false;
        holdSelection_ = false;
    });
    tree.signal_drag_data_get().connect([this, right](const Glib::RefPtr<Gdk::DragContext>&,
                                                      Gtk::SelectionData& data, guint, guint) {
        // Any error while the text is built is reported under the drag-start handler's name.
        FormGuard(kForm,
                  right ? "lisDisallowedPopups_OLEStartDrag" : "lisAllowedPopups_OLEStartDrag",
                  [&] { data.set_text(DragTextOf(right)); });
    });

    // The list's frame takes the drop, so that a drop on an empty list or below the last
    // entry lands as well as one on an entry.
    Gtk::ScrolledWindow& scroll = right ? disallowedScroll_ : allowedScroll_;
    // With DEST_DEFAULT_ALL, GTK checks the target, highlights the frame and finishes the drag
    // itself.
    scroll.drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
    scroll.signal_drag_data_received().connect(
        [this, right](const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                      const Gtk::SelectionData& data, guint, guint) {
            // A drop on the list the drag started from would read the other list at this
            // list's positions; it is ignored.
            GtkWidget* source = gtk_drag_get_source_widget(context->gobj());
            if (source == GTK_WIDGET(List(right).gobj())) {
                return;
            }
            // DropOn takes the entries from the other list's copy and adds them to this one.
            DropOn(right, data.get_text());
        });
}

// Lays out a three-column grid: the left list in column 0, the copy buttons in column 1 and the
// right list in column 2. row advances past each filled row.
void frmPopupOptions::BuildLayout() {
    const bool popup = kind_ == SiteListEditorKind::Popup;
    grid_.set_row_spacing(6);
    grid_.set_column_spacing(8);
    grid_.set_border_width(10);
    int row = 0;

    if (popup) {
        static const char* const kActions[] = {
            "Do not allow any popups",
            "Show only those in the Allowed popup list (will be asked for new popups)", "Show all"};
        modeFrame_.set_label("Popup Action:");
        modeBox_.set_border_width(6);
        for (int i = 0; i < 3; ++i) {
            optPopupAction[static_cast<std::size_t>(i)].set_label(kActions[i]);
            modeBox_.pack_start(optPopupAction[static_cast<std::size_t>(i)], Gtk::PACK_SHRINK);
        }
        modeFrame_.add(modeBox_);
        // The popup action frame spans all three columns above the lists.
        grid_.attach(modeFrame_, 0, row++, 3, 1);
        grid_.attach(*MakeLabel("Allowed popup list:", labels_), 0, row);
        grid_.attach(*MakeLabel("Disallowed popup list:", labels_), 2, row++);
        grid_.attach(*MakeLabel("Popups from listed URLs will be shown", labels_), 0, row);
        grid_.attach(*MakeLabel("Popups from listed URLs will be blocked", labels_), 2, row++);
    } else {
        // The block editor uses only the first two option buttons, placed above their lists; the
        // third is never added to the window.
        optPopupAction[0].set_label("Allow these URLs");
        optPopupAction[1].set_label("Do not allow these URLs");
        grid_.attach(optPopupAction[0], 0, row);
        grid_.attach(optPopupAction[1], 2, row++);
        grid_.attach(
            *MakeLabel(" Only URL in these listed keywords will be allowed. It will block all "
                       "URLs if it is empty",
                       labels_),
            0, row);
        grid_.attach(*MakeLabel("Only URLs in these listed keywords will be blocked. It will "
                                "allow all URLs if it is empty",
                                labels_),
                     2, row++);
    }
    // The group is formed before any handler is connected, so that forming it cannot
    // change the copy.
    const int modeCount = ModeCount();
    for (int i = 1; i < modeCount; ++i) {
        optPopupAction[static_cast<std::size_t>(i)].join_group(optPopupAction[0]);
    }
    for (int i = 0; i < modeCount; ++i) {
        Gtk::RadioButton& option = optPopupAction[static_cast<std::size_t>(i)];
        // toggled fires for the button turning off as well as the one turning on. Only the active
        // one reports, so each change calls optPopupAction_Click once.
        option.signal_toggled().connect([this, i] {
            if (optPopupAction[static_cast<std::size_t>(i)].get_active()) {
                optPopupAction_Click(i);
            }
        });
    }

    grid_.attach(allowedScroll_, 0, row);
    // The caption order gives cmdCopy_Click's indices: 0 and 1 act from left to right, 2 and 3
    // from right to left.
    static const char* const kCopyCaptions[] = {"Copy >", "Move >", "< Copy", "< Move"};
    auto* copyBox = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_VERTICAL));
    copyBox->set_layout(Gtk::BUTTONBOX_CENTER);
    copyBox->set_spacing(6);
    for (int i = 0; i < 4; ++i) {
        Gtk::Button& button = cmdCopy[static_cast<std::size_t>(i)];
        button.set_label(kCopyCaptions[i]);
        button.signal_clicked().connect([this, i] { cmdCopy_Click(i); });
        copyBox->pack_start(button);
    }
    grid_.attach(*copyBox, 1, row);
    grid_.attach(disallowedScroll_, 2, row++);

    static const char* const kActionCaptions[] = {"Add", "Remove", "Clear"};
    static const char* const kAllowedTips[] = {"Add URL address to Allowed popup list",
                                               "Remove selected URL from Allowed popup list",
                                               "Remove all URLs from Allowed popup list"};
    static const char* const kDisallowedTips[] = {"Add URL address to Disallowed popup list",
                                                  "Remove selected URL from Disallowed popup list",
                                                  "Remove all URLs from Disallowed popup list"};
    for (bool right : {false, true}) {
        auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
        actions->set_layout(Gtk::BUTTONBOX_START);
        actions->set_spacing(6);
        for (int i = 0; i < 3; ++i) {
            Gtk::Button& button = right ? cmdDisallowedPopupAction[static_cast<std::size_t>(i)]
                                        : cmdAllowedPopupListAction[static_cast<std::size_t>(i)];
            button.set_label(kActionCaptions[i]);
            button.set_tooltip_text(right ? kDisallowedTips[i] : kAllowedTips[i]);
            button.signal_clicked().connect([this, right, i] {
                if (right) {
                    cmdDisallowedPopupAction_Click(i);
                } else {
                    cmdAllowedPopupListAction_Click(i);
                }
            });
            actions->pack_start(button);
        }
        // Both action rows share one grid row under their lists, so row advances once, after the
        // loop.
        grid_.attach(*actions, right ? 2 : 0, row);
    }
    ++row;

    auto* addressRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    addressRow->pack_start(*MakeLabel("Enter URL address:", labels_), Gtk::PACK_SHRINK);
    addressRow->pack_start(txtUrlAddress, Gtk::PACK_EXPAND_WIDGET);
    grid_.attach(*addressRow, 0, row++, 3, 1);

    cmdClose.set_label("Close");
    cmdClose.set_halign(Gtk::ALIGN_END);
    cmdClose.signal_clicked().connect([this] { cmdClose_Click(); });
    grid_.attach(cmdClose, 2, row++);

    get_content_area()->pack_start(grid_, Gtk::PACK_EXPAND_WIDGET);
}

// ---- The copy and its display ----------------------------------------------------------

SiteLists& frmPopupOptions::Lists() const {
    // The copy is chosen by kind on every call; no reference to it is kept.
    return kind_ == SiteListEditorKind::Popup ? PopupCopy().lists : BlockCopy().lists;
}

SiteList& frmPopupOptions::Model(bool right) const {
    return right ? Lists().disallowed : Lists().allowed;
}

Gtk::TreeView& frmPopupOptions::List(bool right) {
    return right ? lisDisallowedPopups : lisAllowedPopups;
}

const Gtk::TreeView& frmPopupOptions::List(bool right) const {
    return right ? lisDisallowedPopups : lisAllowedPopups;
}

Glib::RefPtr<Gtk::ListStore>& frmPopupOptions::Store(bool right) {
    return right ? disallowedStore_ : allowedStore_;
}

const Glib::RefPtr<Gtk::ListStore>& frmPopupOptions::Store(bool right) const {
    return right ? disallowedStore_ : allowedStore_;
}

void frmPopupOptions::on_show() {
    // Filled before the window maps, so that its first frame shows the entries.
    FillLists();
    Gtk::Dialog::on_show();
}

void frmPopupOptions::EmptyLists() {
    // The flag is cleared first, so ShowList adds no rows until the next show fills the views
    // again.
    listsFilled_ = false;
    for (bool right : {false, true}) {
        Store(right)->clear();
    }
}

void frmPopupOptions::FillLists() {
    if (listsFilled_) {
        return;
    }
    listsFilled_ = true;
    for (bool right : {false, true}) {
        // The views are emptied when hidden, so this is a fresh fill. The view is taken off
        // its rows while they are added: a view answers every added row, which would cost
        // more than adding it.
        Gtk::TreeView& tree = List(right);
        Glib::RefPtr<Gtk::ListStore>& store = Store(right);
        tree.unset_model();
        store->clear();
        for (const std::string& entry : Model(right)) {
            (*store->append())[columns_.text] = entry;
        }
        tree.set_model(store);
    }
    // The column is resized to the widest entry of the fresh fill.
    AddHScrollToPopupLists();
}

void frmPopupOptions::ShowLists() {
    ShowList(false);
    ShowList(true);
}

// Traced example: rows [a, b, c] and copy [a, c, d]. a matches and next becomes 1; b differs from
// c and is erased; c matches and next becomes 2; the rows end, so d is appended, giving [a, c, d].
void frmPopupOptions::ShowList(bool right) {
    if (!listsFilled_) {
        return;
    }
    // The copy only gains entries at its end and loses entries from anywhere, so the rows
    // are matched in order: rows the copy no longer has are removed and new entries are
    // appended. Rows that stay keep their selection and the list keeps its scroll position.
    // Any other change still ends with the rows equal to the copy.
    const SiteList& model = Model(right);
    Glib::RefPtr<Gtk::ListStore>& store = Store(right);
    std::size_t next = 0;
    auto iter = store->children().begin();
    while (iter) {
        // Once next reaches the copy's size, every remaining row is erased, because the copy has
        // nothing left to match it.
        if (next < model.size() && Glib::ustring((*iter)[columns_.text]).raw() == model[next]) {
            ++next;
            ++iter;
        } else {
            iter = store->erase(iter);
        }
    }
    for (; next < model.size(); ++next) {
        (*store->append())[columns_.text] = model[next];
    }
}

void frmPopupOptions::ShowMode() {
    const int index = kind_ == SiteListEditorKind::Popup ? PopupCopy().popupAction
                                                         : static_cast<int>(BlockCopy().mode);
    // showingMode_ makes optPopupAction_Click ignore the toggle, so showing the mode does not
    // write it back. A value outside 0 to ModeCount() - 1 leaves the buttons as they are.
    if (index >= 0 && index < ModeCount()) {
        showingMode_ = true;
        optPopupAction[static_cast<std::size_t>(index)].set_active(true);
        showingMode_ = false;
    }
}

void frmPopupOptions::AddHScrollToPopupLists() {
    // The single column is sized to the widest entry, and the frame around the list
    // scrolls sideways when that is wider than the list.
    lisAllowedPopups.columns_autosize();
    lisDisallowedPopups.columns_autosize();
}

// ---- Load and unload -------------------------------------------------------------------

void frmPopupOptions::Form_Load() {
    // Loads the copy of this editor's kind from the data paths.
    FormGuard(kForm, "Form_Load", [&] {
        if (kind_ == SiteListEditorKind::Popup) {
            LoadPopupCopy(Paths());
        } else {
            LoadBlockCopy(Paths());
        }
    });
    // The views are filled, and their column sized, when the window is first shown.
    ShowMode();
}

void frmPopupOptions::Form_Unload() {
    FormGuard(kForm, "Form_Unload", [&] {
        Lists().allowed.clear();
        Lists().disallowed.clear();
    });
    // With the views filled, this removes every row, because the copy is now empty.
    ShowLists();
}

int frmPopupOptions::ShowModal(Gtk::Window* owner) {
    // Close requests are refused, so only cmdClose_Click, by button or Escape, or another hide()
    // ends this loop.
    return FormGuard(kForm, "ShowModal", [&] {
        if (owner) {
            set_transient_for(*owner);
        }
        // Showing fills the views, with any sites the popup prompt added meanwhile.
        ShowMode();
        show();
        present();
        // A nested loop, as a modal dialog runs; the browsers' events go on arriving.
        while (get_visible()) {
            // Blocks until an event arrives and dispatches it. This includes the browsers' events
            // and this dialog's own handlers.
            Glib::MainContext::get_default()->iteration(true);
        }
        return 0;
    });
}

// ---- Handlers --------------------------------------------------------------------------

void frmPopupOptions::ListAction(bool right, int index) {
    // Selection positions are read from the rows, so the rows must show the copy first.
    ShowLists();
    SiteList& list = Model(right);
    switch (index) {
        case 0: {
            // An empty address only focuses the box; the list is left as it was.
            const std::string text = txtUrlAddress.get_text();
            if (text.empty()) {
                txtUrlAddress.grab_focus();
                return;
            }
            AddEntry(list, text);
            break;
        }
        case 1:
            // Remove on an empty list returns at once.
            if (list.empty()) {
                return;
            }
            // SelectedEntries reads row positions, which equal the copy's positions after the
            // ShowLists above.
            RemoveSelected(list, SelectedEntries(right));
            break;
        case 2:
            list.clear();
            break;
        default:
            // Any index other than 0, 1 or 2 goes here, inside the caller's guard.
            RaiseSubscriptOutOfRange();
    }
    // Only this list's copy changed, so only its rows are merged.
    ShowList(right);
    AddHScrollToPopupLists();
}

void frmPopupOptions::cmdAllowedPopupListAction_Click(int index) {
    FormGuard(kForm, "cmdAllowedPopupListAction_Click", [&] { ListAction(false, index); });
    // This runs after the guard, so the rows match the copy even when the action stopped part way.
    ShowLists();
}

void frmPopupOptions::cmdDisallowedPopupAction_Click(int index) {
    FormGuard(kForm, "cmdDisallowedPopupAction_Click", [&] { ListAction(true, index); });
    ShowLists();
}

void frmPopupOptions::cmdCopy_Click(int index) {
    FormGuard(kForm, "cmdCopy_Click", [&] {
        if (index < 0 || index > 3) {
            RaiseSubscriptOutOfRange();
        }
        ShowLists();
        // For example, index 3 makes fromRight true: the selected disallowed entries are copied to
        // the allowed list and then removed from the disallowed one.
        const bool fromRight = index >= 2;
        SiteList& from = Model(fromRight);
        if (from.empty()) {
            return;
        }
        // The positions are read once, before copying, so Move removes exactly the entries it
        // copied.
        const std::vector<int> selected = SelectedEntries(fromRight);
        CopySelected(from, selected, Model(!fromRight));
        if (index == 1 || index == 3) {
            RemoveSelected(from, selected);
        }
        ShowLists();
        AddHScrollToPopupLists();
    });
    ShowLists();
}

void frmPopupOptions::cmdClose_Click() {
    FormGuard(kForm, "cmdClose_Click", [&] {
        // Only the block editor saves a mode setting here, before its lists are saved.
        if (kind_ == SiteListEditorKind::Block) {
            Settings().SaveRunSetting(kSettingsKey, "URL_BLOCK",
                                      UrlBlockModeSetting(BlockCopy().mode));
        }
        SaveLists();
        // Hiding empties the views through the hide handler and ends the loop in ShowModal.
        hide();
    });
}

void frmPopupOptions::SaveLists() {
    if (kind_ == SiteListEditorKind::Popup) {
        // Each kind saves within its own guard, so a failed save is reported and the window still
        // hides.
        FormGuard(kForm, "SavePopupLists", [&] { SavePopupLists(Paths()); });
    } else {
        FormGuard(kForm, "SaveBlockLists", [&] {
            // The block lists go to the allowed and disallowed block paths, in that order.
            SaveSiteLists(BlockCopy().lists, {Paths().blockAllowed, Paths().blockDisallowed});
        });
    }
}

void frmPopupOptions::optPopupAction_Click(int index) {
    if (showingMode_) {
        return;
    }
    FormGuard(kForm, "optPopupAction_Click", [&] {
        if (kind_ == SiteListEditorKind::Popup) {
            PopupCopy().popupAction = index;
        } else {
            // In the block editor, index 0 allows only the listed URLs and any other index blocks
            // the listed ones.
            BlockCopy().mode = index == 0 ? UrlBlockMode::AllowListed : UrlBlockMode::BlockListed;
        }
    });
}

// ---- Drag and drop ---------------------------------------------------------------------

std::string frmPopupOptions::DragTextOf(bool right) {
    // The rows are merged first, so the selected positions name the copy's current entries.
    ShowLists();
    return DragText(SelectedEntries(right));
}

void frmPopupOptions::DropOn(bool right, const std::string& text) {
    FormGuard(kForm, right ? "lisDisallowedPopups_OLEDragDrop" : "lisAllowedPopups_OLEDragDrop",
              [&] {
                  ShowLists();
                  // The other list's copy is the source and this list's copy the target.
                  DropText(text, Model(!right), Model(right));
              });
    // A bad part ends the drop with the entries before it added; show those too.
    ShowLists();
    AddHScrollToPopupLists();
}

// Each press resets both flags. The selection is held only for a plain single left press, without
// Control or Shift, on a row already selected among several. The press returns false so the
// default handling goes on, and the select function blocks its selection change.
bool frmPopupOptions::OnListPress(bool right, GdkEventButton* event) {
    holdSelection_ = false;
    dragging_ = false;
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 ||
        (event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0) {
        return false;
    }
    Gtk::TreeModel::Path path;
    Gtk::TreeView& tree = List(right);
    // A press below the last row or on an empty list hits no row and is left to GTK.
    if (!tree.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path)) {
        return false;
    }
    Glib::RefPtr<Gtk::TreeSelection> selection = tree.get_selection();
    if (selection->is_selected(path) && selection->count_selected_rows() > 1) {
        holdSelection_ = true;
        pressedPath_ = path;
    }
    return false;
}

bool frmPopupOptions::OnListRelease(bool right, GdkEventButton*) {
    if (holdSelection_) {
        holdSelection_ = false;
        // A release without a drag selects only the pressed row, as a plain click would have.
        if (!dragging_) {
            Glib::RefPtr<Gtk::TreeSelection> selection = List(right).get_selection();
            selection->unselect_all();
            selection->select(pressedPath_);
        }
    }
    return false;
}

// ---- Test access -----------------------------------------------------------------------

void frmPopupOptions::SelectEntries(bool right, const std::vector<int>& indices) {
    // The views are filled first, so tests can select rows while the window is hidden. Indices
    // outside the rows are skipped.
    FillLists();
    ShowLists();
    Glib::RefPtr<Gtk::TreeSelection> selection = List(right).get_selection();
    selection->unselect_all();
    const int count = static_cast<int>(Store(right)->children().size());
    for (int index : indices) {
        if (index >= 0 && index < count) {
            selection->select(Gtk::TreeModel::Path(std::to_string(index)));
        }
    }
}

std::vector<int> frmPopupOptions::SelectedEntries(bool right) const {
    std::vector<int> indices;
    for (const Gtk::TreeModel::Path& path : List(right).get_selection()->get_selected_rows()) {
        // A path's first index is the row's position in the flat list. The positions are sorted so
        // callers get them in ascending order.
        if (!path.empty()) {
            indices.push_back(path.front());
        }
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

std::vector<std::string> frmPopupOptions::Entries(bool right) {
    // Fills the views just as showing does, so the result reflects the rows the user would see.
    FillLists();
    ShowLists();
    std::vector<std::string> entries;
    for (const Gtk::TreeModel::Row& row : Store(right)->children()) {
        entries.push_back(Glib::ustring(row[columns_.text]).raw());
    }
    return entries;
}

std::size_t frmPopupOptions::RowsHeld() const {
    // This is zero whenever the views are not filled, that is, while the window is hidden.
    return Store(false)->children().size() + Store(true)->children().size();
}

void frmPopupOptions::SetMode(int index) {
    if (index >= 0 && index < ModeCount()) {
        // showingMode_ is false here, so the toggle reaches optPopupAction_Click and writes the
        // mode into the copy.
        optPopupAction[static_cast<std::size_t>(index)].set_active(true);
    }
}

int frmPopupOptions::Mode() const {
    for (int i = 0; i < ModeCount(); ++i) {
        if (optPopupAction[static_cast<std::size_t>(i)].get_active()) {
            return i;
        }
    }
    // -1 when no button of the current kind is active.
    return -1;
}

std::vector<std::string> frmPopupOptions::LabelTexts() const {
    std::vector<std::string> texts;
    if (kind_ == SiteListEditorKind::Popup) {
        // Only the popup editor has the frame caption. It comes first, followed by the labels in
        // the order MakeLabel created them.
        texts.push_back(modeFrame_.get_label());
    }
    for (const Gtk::Label* label : labels_) {
        texts.push_back(label->get_text());
    }
    return texts;
}

}  // namespace vz
