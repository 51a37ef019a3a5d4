/*
 * Builds and runs the options dialog: a list of five page names switches a stack of five panels,
 * and every setting widget is registered under a (name, index) key matching a control of the
 * OptionsModel. Each widget signal writes its change straight into the model unless syncing_ is
 * set. The handlers change the model and then call ModelToWidgets, which sets syncing_ while it
 * pushes the model back out, so those signals neither echo nor re-run handlers. Construction shows
 * the model's defaults; Form_Load then reads the options file, or writes one when it is missing,
 * and recomputes the option globals. ShowModal runs a nested main loop until OK or Cancel hides
 * the window.
 */
#include "options/frmOptions.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

#include "core/TextFiles.h"
#include "core/modMain.h"
#include "options/OptionGlobals.h"
#include "winctl/FolderPicker.h"
#include "winctl/MessageBox.h"

namespace vz {

namespace {

// Form name handed to every FormGuard call below.
constexpr const char* kForm = "frmOptions";

// Row i of the page list selects panels_[i], so this order must match the order of the Build calls
// in the constructor, which fixes each panel's index.
const char* const kPageNames[5] = {"Context Menu", "UI Control", "Browser Download Control",
                                   "Accelerator Keys", "File Download"};
const char* const kPanelHeadings[5] = {"CONTEXT MENU", "UI CONTROL", "BROWSER DOWNLOAD CONTROL",
                                       "ACCELERATOR KEYS", "FILE DOWNLOAD"};

// The position of each caption is the index of its control, so optCtxMnuAction(2) is the third
// entry; the same holds for the other caption tables.
const char* const kCtxMnuActions[3] = {"Display No Context Menus", "Display All Context Menus",
                                       "Only Display Context Menus For:"};
const char* const kCtxMnu[7] = {
    "ALinks", "Images", "Controls (Edit,...)", "Scrollbars", "Text Select", "Default", "Unknown"};
const char* const kUICtl[8] = {"Browse Silent",         "Hide Script Errors",
                               "Allow Text Selection",  "Flat Border",
                               "Display Scrollbars",    "Flat Scrollbars",
                               "Display HTML Messages", "Display Navigation Errors"};
const char* const kDLCtl[10] = {"Allow Image Download",         "Allow Sound Download",
                                "Allow Video Download",         "No Script Execution",
                                "No Java Applet Execution",     "No ActiveX Control Execution",
                                "No Download ActiveX Controls", "No Download Frames",
                                "No Download Behavoirs",        "No UI During Download"};
const char* const kAccelKeyPolicies[3] = {
    "Block All Accelerator Keys", "Allow All Accelerator Keys", "Only Allow Accelerator Keys For:"};
const char* const kAccelKeys[14] = {"Ctrl + A",      "Ctrl + C",      "Ctrl + E", "Ctrl + F",
                                    "Ctrl + H",      "Ctrl + I",      "Ctrl + N", "Ctrl + O",
                                    "Ctrl + P",      "Ctrl + V",      "Ctrl + X", "Alt + VK_HOME",
                                    "Alt + VK_LEFT", "Alt + VK_RIGHT"};

// Left margin that sets the check grids and the extension row under the option or check that
// governs them.
constexpr int kIndent = 24;

// Main, keypad and ISO Enter keys are all treated as Enter.
bool IsEnter(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

// Lays check boxes out in two columns, filled row by row.
Gtk::Grid* TwoColumns(const std::vector<Gtk::Widget*>& widgets) {
    // Fills row by row: for seven boxes, i = 6 lands at column 0, row 3, so the last row holds one
    // box on the left.
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_column_spacing(24);
    grid->set_row_spacing(2);
    grid->set_margin_start(kIndent);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        grid->attach(*widgets[i], static_cast<int>(i % 2), static_cast<int>(i / 2));
    }
    return grid;
}

}  // namespace

frmOptions::frmOptions(std::string optionsPath, std::string appFolder)
    : optionsPath_(std::move(optionsPath)), appFolder_(std::move(appFolder)) {
    set_title("Options");
    set_modal(true);
    set_deletable(false);
    set_resizable(false);
    set_border_width(8);

    // The page list on the left, the panels on the right, OK and Cancel below. The dialog's
    // own action area is not used: the two buttons are cmdResult(0) and (1), not responses.
    for (const char* page : kPageNames) {
        auto* label = Gtk::manage(new Gtk::Label(page));
        label->set_xalign(0.0f);
        label->set_margin_start(6);
        label->set_margin_end(6);
        label->set_margin_top(3);
        label->set_margin_bottom(3);
        lisOptionsList_.append(*label);
    }
    lisOptionsList_.set_selection_mode(Gtk::SELECTION_SINGLE);
    lisOptionsList_.set_name("lisOptionsList");
    lisOptionsList_.set_size_request(190, -1);
    // The row is null when the selection is cleared, giving -1, which lisOptionsList_Click
    // ignores; syncing_ stops the echo when that method selects a row itself.
    lisOptionsList_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
        if (!syncing_) {
            lisOptionsList_Click(row ? row->get_index() : -1);
        }
    });
    picOptions_.set_name("picOptions");
    // Homogeneous means every panel gets the size of the largest, so switching pages keeps the
    // panel area the same size.
    picOptions_.set_homogeneous(true);
    picOptions_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);

    // NewPanel numbers panels by how many exist, so this call order gives panels 0 to 4.
    BuildContextMenuPanel();
    BuildUiControlPanel();
    BuildDownloadControlPanel();
    BuildAcceleratorKeysPanel();
    BuildFileDownloadPanel();

    body_.set_spacing(12);
    body_.pack_start(lisOptionsList_, Gtk::PACK_SHRINK);
    body_.pack_start(picOptions_, Gtk::PACK_EXPAND_WIDGET);
    layout_.set_spacing(8);
    layout_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    get_content_area()->pack_start(layout_, Gtk::PACK_EXPAND_WIDGET);
    BuildButtons();

    // Shows OptionsModel::Defaults() until Form_Load reads the file.
    ModelToWidgets();
    // The hidden no-selection radio buttons are in no container, so show_all never reaches them.
    get_content_area()->show_all();
}

frmOptions::~frmOptions() = default;

// ---- Building the panels -------------------------------------------------------------

Gtk::Box* frmOptions::NewPanel(const std::string& heading) {
    // Counts the filled slots, so the first call gets index 0 and the fifth gets 4.
    const int index = static_cast<int>(
        std::count_if(panels_.begin(), panels_.end(), [](Gtk::Box* p) { return p != nullptr; }));
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    panel->set_name("picOptions(" + std::to_string(index) + ")");
    auto* title = Gtk::manage(new Gtk::Label());
    // Escaping keeps a heading with markup characters from being parsed as markup.
    title->set_markup("<b>" + Glib::Markup::escape_text(heading) + "</b>");
    title->set_xalign(0.0f);
    title->set_margin_bottom(8);
    panel->pack_start(*title, Gtk::PACK_SHRINK);
    picOptions_.add(*panel, "picOptions" + std::to_string(index));
    panels_[index] = panel;
    return panel;
}

void frmOptions::Bind(const std::string& name, int index, Gtk::Widget& widget) {
    // Index -1 marks a single control named alone; otherwise the index is appended, e.g.
    // "chkUICtl(3)".
    widget.set_name(index >= 0 ? name + "(" + std::to_string(index) + ")" : name);
    // Binding the same key twice keeps only the later widget.
    controls_[{name, index}] = &widget;
}

Gtk::CheckButton* frmOptions::NewCheck(const std::string& name, int index,
                                       const std::string& caption) {
    auto* check = Gtk::manage(new Gtk::CheckButton(caption));
    Bind(name, index, *check);
    check->signal_toggled().connect([this, check, name, index] {
        if (syncing_) {
            return;
        }
        // A grey box that is clicked takes the state the click gave it.
        check->set_inconsistent(false);
        // Find returns null for a control the model does not have; the click then reaches no model
        // entry.
        if (OptionControl* c = model_.Find(name, index)) {
            // Only 0 or 1 is written here; 2 is the grey state, which the click above has just
            // cleared.
            c->value = check->get_active() ? 1 : 0;
        }
    });
    return check;
}

Gtk::RadioButton* frmOptions::NewOption(const std::string& name, int index,
                                        const std::string& caption) {
    // The first use of a name creates its group, so all options sharing a name exclude each other.
    Gtk::RadioButton::Group& group = optionGroups_[name];
    if (!noSelection_.count(name)) {
        // Created before any visible button of the group and owned by noSelection_ rather than a
        // container; ModelToWidgets activates it to clear every visible option.
        noSelection_[name] = std::make_unique<Gtk::RadioButton>(group);
    }
    auto* option = Gtk::manage(new Gtk::RadioButton(group, caption));
    Bind(name, index, *option);
    option->signal_toggled().connect([this, option, name, index] {
        // Only the button that becomes selected reports; the one that lost the selection
        // is cleared by SetOption.
        if (!syncing_ && option->get_active()) {
            model_.SetOption(name, index, true);
        }
    });
    return option;
}

void frmOptions::BuildContextMenuPanel() {
    Gtk::Box* panel = NewPanel(kPanelHeadings[0]);
    for (int i = 0; i < 3; ++i) {
        panel->pack_start(*NewOption("optCtxMnuAction", i, kCtxMnuActions[i]), Gtk::PACK_SHRINK);
    }
    std::vector<Gtk::Widget*> checks;
    for (int i = 0; i < 7; ++i) {
        checks.push_back(NewCheck("chkCtxMnu", i, kCtxMnu[i]));
    }
    panel->pack_start(*TwoColumns(checks), Gtk::PACK_SHRINK);
}

void frmOptions::BuildUiControlPanel() {
    Gtk::Box* panel = NewPanel(kPanelHeadings[1]);
    for (int i = 0; i < 8; ++i) {
        panel->pack_start(*NewCheck("chkUICtl", i, kUICtl[i]), Gtk::PACK_SHRINK);
    }
}

void frmOptions::BuildDownloadControlPanel() {
    Gtk::Box* panel = NewPanel(kPanelHeadings[2]);
    for (int i = 0; i < 10; ++i) {
        panel->pack_start(*NewCheck("chkDLCtl", i, kDLCtl[i]), Gtk::PACK_SHRINK);
    }
}

void frmOptions::BuildAcceleratorKeysPanel() {
    Gtk::Box* panel = NewPanel(kPanelHeadings[3]);
    for (int i = 0; i < 3; ++i) {
        panel->pack_start(*NewOption("optAccelKeys", i, kAccelKeyPolicies[i]), Gtk::PACK_SHRINK);
    }
    std::vector<Gtk::Widget*> checks;
    for (int i = 0; i < 14; ++i) {
        checks.push_back(NewCheck("chkAccelKeys", i, kAccelKeys[i]));
    }
    panel->pack_start(*TwoColumns(checks), Gtk::PACK_SHRINK);
}

void frmOptions::BuildFileDownloadPanel() {
    Gtk::Box* panel = NewPanel(kPanelHeadings[4]);
    panel->pack_start(*NewCheck("chkPromptDlComplete", -1, "Notify me when download is complete"),
                      Gtk::PACK_SHRINK);

    auto* folderRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    // A plain member, not managed; binding it lets the model sweeps treat it as the Text control.
    Bind("txtDownloadDir", -1, txtDownloadDir_);
    txtDownloadDir_.set_activates_default(true);
    // Each edit of the folder box goes straight into the model's text.
    txtDownloadDir_.signal_changed().connect([this] {
        if (!syncing_) {
            if (OptionControl* c = model_.Find("txtDownloadDir", -1)) {
                c->text = txtDownloadDir_.get_text();
            }
        }
    });
    cmdSetDownloadDir_.set_name("cmdSetDownloadDir");
    cmdSetDownloadDir_.set_tooltip_text("Set download directory");
    cmdSetDownloadDir_.signal_clicked().connect([this] { cmdSetDownloadDir_Click(); });
    folderRow->pack_start(txtDownloadDir_, Gtk::PACK_EXPAND_WIDGET);
    folderRow->pack_start(cmdSetDownloadDir_, Gtk::PACK_SHRINK);
    panel->pack_start(*folderRow, Gtk::PACK_SHRINK, 4);

    // Both options share the optDownloadFileName group with indices 0 and 1, so exactly one of
    // them, or the hidden button, is active.
    panel->pack_start(
        *NewOption("optDownloadFileName", 0, "Save files without asking for file name"),
        Gtk::PACK_SHRINK);
    panel->pack_start(*NewOption("optDownloadFileName", 1, "Ask for file name before saving"),
                      Gtk::PACK_SHRINK);
    panel->pack_start(*NewCheck("chkAllowFileDownload", -1, "Do not allow file download"),
                      Gtk::PACK_SHRINK);
    panel->pack_start(
        *NewCheck("chkDisallowedExts", -1, "Do not download files with listed extensions"),
        Gtk::PACK_SHRINK);

    auto* extRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    extRow->set_margin_start(kIndent);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->set_size_request(160, 110);
    // Registered as the model's List control; its rows are rebuilt by ModelToWidgets, not here.
    Bind("lisFileTypess", -1, lisFileTypess_);
    lisFileTypess_.set_selection_mode(Gtk::SELECTION_SINGLE);
    scroller->add(lisFileTypess_);
    extRow->pack_start(*scroller, Gtk::PACK_SHRINK);

    auto* extButtons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    Bind("comboGlobalExtList", -1, comboGlobalExtList_);
    comboGlobalExtList_.signal_changed().connect([this] {
        // Typing in the box changes it too; only picking an entry counts as a click.
        if (!syncing_ && comboGlobalExtList_.get_active_row_number() >= 0) {
            comboGlobalExtList_Click();
        }
    });
    if (auto* entry = comboGlobalExtList_.get_entry()) {
        entry->set_width_chars(10);
        // Activation of the entry is reported as a Return press, so it takes the same path as
        // on_key_press_event.
        entry->signal_activate().connect([this] { comboGlobalExtList_KeyPress(GDK_KEY_Return); });
    }
    extButtons->pack_start(comboGlobalExtList_, Gtk::PACK_SHRINK);
    const char* const captions[2] = {"Add", "Remove"};
    for (int i = 0; i < 2; ++i) {
        // Index 0 is Add and 1 is Remove; the pointers are kept for the cmdFileType accessor while
        // the box owns the buttons.
        cmdFileType_[i] = Gtk::manage(new Gtk::Button(captions[i]));
        cmdFileType_[i]->set_name("cmdFileType(" + std::to_string(i) + ")");
        cmdFileType_[i]->signal_clicked().connect([this, i] { cmdFileType_Click(i); });
        extButtons->pack_start(*cmdFileType_[i], Gtk::PACK_SHRINK);
    }
    extRow->pack_start(*extButtons, Gtk::PACK_SHRINK);
    panel->pack_start(*extRow, Gtk::PACK_SHRINK, 4);
}

void frmOptions::BuildButtons() {
    auto* buttons = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    buttons->set_layout(Gtk::BUTTONBOX_END);
    buttons->set_spacing(6);
    const char* const captions[2] = {"OK", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        cmdResult_[i] = Gtk::manage(new Gtk::Button(captions[i]));
        cmdResult_[i]->set_name("cmdResult(" + std::to_string(i) + ")");
        cmdResult_[i]->signal_clicked().connect([this, i] { cmdResult_Click(i); });
        buttons->pack_start(*cmdResult_[i], Gtk::PACK_SHRINK);
    }
    layout_.pack_end(*buttons, Gtk::PACK_SHRINK);
    // OK is made the window's default button, the one activated as default.
    cmdResult_[0]->set_can_default(true);
    set_default(*cmdResult_[0]);
}

// ---- Model and widgets -------------------------------------------------------------------

void frmOptions::ModelToWidgets() {
    // Held for the whole sweep, so no set_active or set_text below writes back into the model.
    syncing_ = true;
    for (const OptionControl& c : model_.Controls()) {
        Gtk::Widget* widget = ControlWidget(c.name, c.index);
        if (!widget) {
            continue;
        }
        // A control's enabled flag is shown as the widget's sensitivity.
        widget->set_sensitive(c.enabled);
        switch (c.kind) {
            case ControlKind::Text: {
                // The cast relies on the model's kind for this name matching the widget type Bind
                // registered under it.
                auto* entry = static_cast<Gtk::Entry*>(widget);
                if (entry->get_text() != c.text) {
                    entry->set_text(c.text);
                }
                break;
            }
            case ControlKind::Check: {
                auto* check = static_cast<Gtk::CheckButton*>(widget);
                // Value 1 is ticked, 2 is grey and unticked, 0 is plain unticked.
                check->set_active(c.value == 1);
                check->set_inconsistent(c.value == 2);
                break;
            }
            case ControlKind::Option:
                // Unselected options are never switched off directly; activating another member of
                // the group does that, and the loop after the sweep handles a group with none
                // selected.
                if (c.selected) {
                    static_cast<Gtk::RadioButton*>(widget)->set_active(true);
                }
                break;
            case ControlKind::Combo:
                // Compared with what was last shown, so the entries are rebuilt only when the
                // model's list changed; both start empty.
                if (shownComboItems_ != c.items) {
                    // Refilling the entries must not lose what is typed in the box.
                    const std::string typed = ExtensionBoxText();
                    comboGlobalExtList_.remove_all();
                    for (const std::string& item : c.items) {
                        comboGlobalExtList_.append(item);
                    }
                    if (auto* entry = comboGlobalExtList_.get_entry()) {
                        entry->set_text(typed);
                    }
                    shownComboItems_ = c.items;
                }
                break;
            case ControlKind::List:
                if (shownListItems_ != c.items) {
                    // The list holds the only reference to its rows, so removing one
                    // destroys it.
                    for (Gtk::Widget* row : lisFileTypess_.get_children()) {
                        lisFileTypess_.remove(*row);
                    }
                    for (const std::string& item : c.items) {
                        auto* label = Gtk::manage(new Gtk::Label(item));
                        label->set_xalign(0.0f);
                        label->set_margin_start(4);
                        lisFileTypess_.append(*label);
                        label->show();
                    }
                    shownListItems_ = c.items;
                }
                break;
        }
    }
    // A group whose model has no selected option gets its hidden button active, which deselects
    // every visible option of that group.
    for (auto& [group, none] : noSelection_) {
        if (model_.SelectedOption(group) < 0) {
            none->set_active(true);
        }
    }
    syncing_ = false;
}

// Reads only, so syncing_ is not needed.
void frmOptions::WidgetsToModel() {
    for (OptionControl& c : model_.Controls()) {
        Gtk::Widget* widget = ControlWidget(c.name, c.index);
        if (!widget) {
            continue;
        }
        c.enabled = widget->get_sensitive();
        switch (c.kind) {
            case ControlKind::Text:
                c.text = static_cast<Gtk::Entry*>(widget)->get_text();
                break;
            case ControlKind::Check: {
                auto* check = static_cast<Gtk::CheckButton*>(widget);
                // The grey state wins: a grey box reads 2 whether or not it is ticked.
                c.value = check->get_inconsistent() ? 2 : check->get_active() ? 1 : 0;
                break;
            }
            case ControlKind::Option:
                // Every option is written, so a group whose hidden button is active reads as all
                // unselected.
                c.selected = static_cast<Gtk::RadioButton*>(widget)->get_active();
                break;
            case ControlKind::Combo:
            case ControlKind::List:
                // Entries change only through the handlers, which change the model first.
                break;
        }
    }
}

Gtk::Widget* frmOptions::ControlWidget(const std::string& name, int index) const {
    auto it = controls_.find({name, index});
    return it == controls_.end() ? nullptr : it->second;
}

// Returns -1 when the stack shows no panel from panels_.
int frmOptions::VisiblePanel() const {
    const Gtk::Widget* visible = picOptions_.get_visible_child();
    for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
        if (panels_[i] == visible) {
            return i;
        }
    }
    return -1;
}

int frmOptions::FileTypesListIndex() const {
    const Gtk::ListBoxRow* row = lisFileTypess_.get_selected_row();
    return row ? row->get_index() : -1;
}

void frmOptions::SetFileTypesListIndex(int index) {
    // A negative index, or one past the last row for which the list returns no row, clears the
    // selection: with five rows, index 7 clears it.
    if (Gtk::ListBoxRow* row = index >= 0 ? lisFileTypess_.get_row_at_index(index) : nullptr) {
        lisFileTypess_.select_row(*row);
    } else {
        lisFileTypess_.unselect_all();
    }
}

std::string frmOptions::ExtensionBoxText() const {
    const Gtk::Entry* entry = comboGlobalExtList_.get_entry();
    return entry ? std::string(entry->get_text()) : std::string();
}

void frmOptions::SetDownloadDir(const std::string& folder) {
    // The model is changed first and then shown, keeping the model the source of the box's text;
    // the tooltip shows the whole path.
    if (OptionControl* c = model_.Find("txtDownloadDir", -1)) {
        c->text = folder;
    }
    ModelToWidgets();
    txtDownloadDir_.set_tooltip_text(folder);
}

// ---- Procedures ----------------------------------------------------------------------------

void frmOptions::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        // Puts page 0 in front before anything is read.
        lisOptionsList_Click(0);
        // A missing options file is created from the current model, the defaults at this point.
        if (!FileExists(optionsPath_)) {
            SaveOptions();
        } else {
            ReadOptions();
        }
        // The globals are computed from the model after it has been read.
        FillGlobalFlags();
        // The default folder only fills the box; it reaches the file with the next save.
        if (model_.Text("txtDownloadDir").empty()) {
            SetDownloadDir(DefaultDownloadFolder(appFolder_));
        }
    });
}

void frmOptions::SaveOptions() {
    // Write errors are swallowed by IgnoringErrors and do not reach the user.
    IgnoringErrors([&] { WriteTextFile(optionsPath_, SaveOptionsText(model_), false, false); });
}

void frmOptions::ReadOptions() {
    IgnoringErrors([&] {
        // An empty path or an empty file leaves the model and widgets as they are.
        if (optionsPath_.empty()) {
            return;
        }
        const std::string text = ReadTextFile(optionsPath_);
        if (text.empty()) {
            return;
        }
        ReadOptionsText(model_, text);
        ModelToWidgets();
    });
}

void frmOptions::FillGlobalFlags() {
    FormGuard(kForm, "FillGlobalFlags", [&] { Options() = vz::FillGlobalFlags(model_); });
}

void frmOptions::cmdResult_Click(int index) {
    FormGuard(kForm, "cmdResult_Click", [&] {
        // The tag is "0" or "1"; lastResult_ is what ShowModal returns.
        resultTag_ = std::to_string(index);
        lastResult_ = index;
        // Cancel keeps the changes in the hidden dialog; the next save writes them.
        if (index == 0) {
            SaveOptions();
            FillGlobalFlags();
        }
        // Hiding emits signal_hide, which ends ShowModal's nested loop.
        hide();
    });
}

void frmOptions::cmdSetDownloadDir_Click() {
    FormGuard(kForm, "cmdSetDownloadDir_Click", [&] {
        std::optional<std::string> folder =
            winctl::ShowFolderPicker(this, "Browser for download directory:");
        // An empty result means the picker was cancelled, and nothing changes.
        if (folder) {
            SetDownloadDir(*folder);
            // The new folder is written at once, without waiting for OK.
            SaveOptions();
        }
    });
}

void frmOptions::cmdFileType_Click(int index) {
    FormGuard(kForm, "cmdFileType_Click", [&] {
        // Add: the widgets are refreshed and the file saved only when AddFileTypeExtension reports
        // that the model changed.
        if (index == 0) {
            if (AddFileTypeExtension(model_, ExtensionBoxText())) {
                ModelToWidgets();
                SaveOptions();
            }
            return;
        }
        OptionControl* list = model_.Find("lisFileTypess", -1);
        // An empty list returns quietly, before any check of the selection.
        if (!list || list->items.empty()) {
            return;
        }
        const int selected = FileTypesListIndex();
        if (selected < 0) {
            winctl::ShowMessageBox("Please select a item from the list first.", this,
                                   mb::kIconExclamation, "");
            return;
        }
        // An index beyond the model's entries goes to RaiseSubscriptOutOfRange before the erase.
        if (selected >= static_cast<int>(list->items.size())) {
            RaiseSubscriptOutOfRange();
        }
        // E.g. entries {exe, bat, com} with row 1 selected become {exe, com}; the changed vector
        // makes ModelToWidgets rebuild the rows, so no row stays selected.
        list->items.erase(list->items.begin() + selected);
        ModelToWidgets();
        SaveOptions();
    });
}

void frmOptions::comboGlobalExtList_Click() {
    FormGuard(kForm, "comboGlobalExtList_Click", [&] {
        // The picked entry is applied to the model and shown, but not saved here.
        AddPickedFileType(model_, ExtensionBoxText());
        ModelToWidgets();
    });
}

void frmOptions::comboGlobalExtList_KeyPress(guint keyval) {
    FormGuard(kForm, "comboGlobalExtList_KeyPress", [&] {
        // Enter in an empty box does nothing; otherwise it works like the Add button.
        if (IsEnter(keyval) && !ExtensionBoxText().empty()) {
            cmdFileType_Click(0);
        }
    });
}

void frmOptions::lisOptionsList_Click(int index) {
    FormGuard(kForm, "lisOptionsList_Click", [&] {
        // Out-of-range indices, including -1 from a cleared selection, are ignored.
        if (index < 0 || index >= static_cast<int>(panels_.size())) {
            return;
        }
        picOptions_.set_visible_child(*panels_[index]);
        // Keep the list's selection on the page in front when the panel was picked by code.
        Gtk::ListBoxRow* row = lisOptionsList_.get_row_at_index(index);
        if (row && lisOptionsList_.get_selected_row() != row) {
            // The flag keeps this selection from re-entering through the row-selected handler.
            syncing_ = true;
            lisOptionsList_.select_row(*row);
            syncing_ = false;
        }
    });
}

int frmOptions::ShowModal(Gtk::Window* owner) {
    // Reset first, so a failure inside the guard returns -1 rather than an older result.
    lastResult_ = -1;
    FormGuard(kForm, "ShowModal", [&] {
        if (owner) {
            set_transient_for(*owner);
        }
        set_modal(true);
        // The nested loop blocks this call while the dialog stays interactive; any later hide
        // quits it.
        Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
        sigc::connection hidden = signal_hide().connect([loop] { loop->quit(); });
        present();
        // If present left the window hidden, the loop is skipped, since nothing would ever quit
        // it.
        if (get_visible()) {
            loop->run();
        }
        // Disconnected so later hides of this long-lived dialog do not touch a finished loop.
        hidden.disconnect();
    });
    return lastResult_;
}

// ---- Window events -------------------------------------------------------------------------

bool frmOptions::on_delete_event(GdkEventAny*) {
    // Returning true stops the default handling of the close request, so the window stays.
    return true;
}

bool frmOptions::on_key_press_event(GdkEventKey* event) {
    // Escape works like Cancel.
    if (event->keyval == GDK_KEY_Escape) {
        cmdResult_Click(1);
        return true;
    }
    if (IsEnter(event->keyval)) {
        Gtk::Widget* focus = get_focus();
        // Enter in the extension box adds the typed extension instead of pressing OK.
        if (focus && focus == comboGlobalExtList_.get_entry()) {
            comboGlobalExtList_KeyPress(event->keyval);
            return true;
        }
        // Plain push buttons keep Enter and get it through the default handling below; check and
        // radio buttons are toggle buttons, so Enter on them presses OK.
        const bool pushButton =
            dynamic_cast<Gtk::Button*>(focus) && !dynamic_cast<Gtk::ToggleButton*>(focus);
        if (!pushButton) {
            cmdResult_Click(0);
            return true;
        }
    }
    // All other keys get GTK's usual handling.
    return Gtk::Dialog::on_key_press_event(event);
}

}  // namespace vz
