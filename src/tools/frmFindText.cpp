/*
 * Drives the find window: at each click the keyword, options and colour are read and handed to the
 * main window's browser control, either to step to the next match or to highlight every match in
 * the current tab, or, for all tabs, to build a list of the tabs with matches. The result list is
 * kept as two parallel sequences: lines_ holds each line's browser id and text, and listResult
 * holds one row per line, so row index i always belongs to lines_[i]. Every add, remove and clear
 * changes both together. The window is built once, loaded on its first show and only hidden by its
 * close box, so the keyword box stays registered until Form_Unload.
 */
#include "tools/frmFindText.h"

#include <glibmm/main.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/tooltip.h>

#include "browser/frmWB.h"
#include "core/BuildSettings.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
// Form name handed to every FormGuard call together with the method's name.
constexpr const char* kForm = "frmFindText";
constexpr const char* kCaption = "Find";
}  // namespace

frmFindText::frmFindText(frmWB& wb) : wb_(wb) {
    set_title(kCaption);
    set_resizable(false);
    BuildLayout();
    // The close box hides the window; it stays loaded for the whole run.
    signal_delete_event().connect([this](GdkEventAny*) {
        CloseFindDlg();
        // Returning true stops the default handler, so the window is not destroyed.
        return true;
    });
}

frmFindText::~frmFindText() {
    // The unloaded_ flag makes this a no-op if Form_Unload has already run.
    Form_Unload();
}

void frmFindText::BuildLayout() {
    set_border_width(6);
    layout_.set_spacing(6);

    auto* keywordRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    txtFind.set_hexpand(true);
    // Enter is handled by the entry's own activate handler below, not passed on to a default
    // widget of the window.
    txtFind.get_entry()->set_activates_default(false);
    keywordRow->pack_start(txtFind, Gtk::PACK_EXPAND_WIDGET);
    keywordRow->pack_start(cmdFind, Gtk::PACK_SHRINK);
    layout_.pack_start(*keywordRow, Gtk::PACK_SHRINK);

    // Joining the groups makes the two direction buttons exclusive. Downward is the starting
    // direction, and only the single-match search reads it.
    optFindDown.join_group(optFindUp);
    optFindDown.set_active(true);
    // The colour names come from kFindColors; Form_Load then selects the first one.
    for (const char* color : kFindColors) {
        comFindColor.append(color);
    }
    options_.set_row_spacing(4);
    options_.set_column_spacing(12);
    options_.attach(chkMatchWholeWord, 0, 0);
    options_.attach(optFindUp, 1, 0);
    options_.attach(chkMatchCase, 0, 1);
    options_.attach(optFindDown, 1, 1);
    options_.attach(chkSearchAndHighlight, 0, 2);
    options_.attach(chkSearchAllFrames, 1, 2);
    options_.attach(comFindColor, 0, 3);
    layout_.pack_start(options_, Gtk::PACK_SHRINK);

    cmdSearchAllWB.set_tooltip_text("Attempts to find and highlight matches in all webbrowsers.");
    layout_.pack_start(cmdSearchAllWB, Gtk::PACK_SHRINK);
    lblListResult.set_halign(Gtk::ALIGN_START);
    layout_.pack_start(lblListResult, Gtk::PACK_SHRINK);
    listResult.set_selection_mode(Gtk::SELECTION_SINGLE);
    listResult.set_activate_on_single_click(true);
    resultScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    resultScroller_.set_size_request(380, 120);
    resultScroller_.add(listResult);
    layout_.pack_start(resultScroller_, Gtk::PACK_EXPAND_WIDGET);

    buttons_.set_spacing(6);
    buttons_.pack_end(cmdCloseFind, Gtk::PACK_SHRINK);
    buttons_.pack_end(cmdClearFindList, Gtk::PACK_SHRINK);
    layout_.pack_start(buttons_, Gtk::PACK_SHRINK);
    add(layout_);
    layout_.show_all();

    cmdFind.signal_clicked().connect([this] { cmdFind_Click(); });
    // Picking a remembered keyword from the list searches for it at once; typing does not.
    txtFind.signal_changed().connect([this] {
        if (txtFind.get_active_row_number() >= 0) {
            cmdFind_Click();
        }
    });
    txtFind.get_entry()->signal_activate().connect([this] { cmdFind_Click(); });
    cmdSearchAllWB.signal_clicked().connect([this] { cmdSearchAllWB_Click(); });
    cmdClearFindList.signal_clicked().connect([this] { cmdClearFindList_Click(); });
    cmdCloseFind.signal_clicked().connect([this] { CloseFindDlg(); });
    // A missing row is passed as -1, which listResult_Click ignores as out of range.
    listResult.signal_row_activated().connect(
        [this](Gtk::ListBoxRow* row) { listResult_Click(row ? row->get_index() : -1); });
}

void frmFindText::Form_Load() {
    // Only the first call does the work. ShowOwned calls this on every show, and later calls
    // return here.
    if (loaded_) {
        return;
    }
    loaded_ = true;
    FormGuard(kForm, "Form_Load", [&] {
        comFindColor.set_active(0);
        RegisterFindKeywordBox(&keywordBox_);
        LoadFindCombos();
    });
}

void frmFindText::Form_Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    IgnoringErrors([&] {
        UnregisterFindKeywordBox(&keywordBox_);
        ClearResults();
    });
}

void frmFindText::ShowOwned(Gtk::Window* owner) {
    FormGuard(kForm, "Show", [&] {
        Form_Load();
        // The owner test keeps the window from being made transient for itself.
        if (owner && owner != this) {
            set_transient_for(*owner);
        }
        show();
        winctl::FocusWindow(*this);
        // The keyword entry takes the focus so that typing goes straight into the search.
        txtFind.get_entry()->grab_focus();
    });
}

int frmFindText::ShowBox(const std::string& text, int flags) {
    return winctl::ShowMessageBox(text, this, flags, build::kProductName);
}

std::vector<std::string> frmFindText::KeywordItems() const {
    std::vector<std::string> items;
    // get_model is not const in gtkmm, hence the cast; the model is only read through it.
    auto model = const_cast<Gtk::ComboBoxText&>(txtFind).get_model();
    // A box with no model gives an empty list.
    if (!model) {
        return items;
    }
    for (const auto& row : model->children()) {
        Glib::ustring text;
        // Column 0 is the text column of a ComboBoxText.
        row.get_value(0, text);
        items.push_back(text);
    }
    return items;
}

void frmFindText::cmdFind_Click() {
    FormGuard(kForm, "cmdFind_Click", [&] {
        const std::string keyword = txtFind.get_active_text();
        // An empty keyword does nothing and is not remembered.
        if (keyword.empty()) {
            return;
        }
        // The keyword is remembered before the browser is checked, so it is kept even when there
        // is no current tab.
        AddToFindCombos(keyword);
        const BrowserId id = wb_.CurrentBrowserId();
        // An id below 1 means there is no current browser to search.
        if (id < 1) {
            return;
        }
        const bool wholeWord = chkMatchWholeWord.get_active();
        const bool matchCase = chkMatchCase.get_active();
        const bool down = optFindDown.get_active();
        const std::string color = HighlightColorName(comFindColor.get_active_text());
        BrowserControl& control = wb_.Control();
        // Highlighting reports the count every time, even 0, and ignores the direction. Stepping
        // only speaks up when no match is found.
        if (chkSearchAndHighlight.get_active()) {
            const long matches = control.HighlightAll(id, keyword, wholeWord, matchCase, color,
                                                      chkSearchAllFrames.get_active());
            ShowBox(MatchesFoundText(matches), mb::kOk | mb::kIconInformation);
        } else if (!control.FindNext(id, keyword, down, wholeWord, matchCase)) {
            ShowBox(kNoMatchesFoundText, mb::kOk | mb::kIconInformation);
        }
    });
}

void frmFindText::cmdSearchAllWB_Click() {
    FormGuard(kForm, "cmdSearchAllWB_Click", [&] {
        // The old list goes first, so even an empty keyword leaves the list empty.
        ClearResults();
        const std::string keyword = txtFind.get_active_text();
        if (keyword.empty()) {
            return;
        }
        AddToFindCombos(keyword);
        const bool wholeWord = chkMatchWholeWord.get_active();
        const bool matchCase = chkMatchCase.get_active();
        const std::string color = HighlightColorName(comFindColor.get_active_text());
        BrowserControl& control = wb_.Control();
        // The control's own ids: once a tab has been closed they are no longer 1 to the
        // number of browsers.
        std::vector<long> ids;
        for (BrowserId id : control.BrowserIds()) {
            ids.push_back(id);
        }
        const FindAllResult result = FindInAllBrowsers(
            ids,
            [&](long id) {
                // Frames are always searched here, whatever "In All Frames" says.
                return control.HighlightAll(static_cast<BrowserId>(id), keyword, wholeWord,
                                            matchCase, color, true);
            },
            [&](long id) {
                const auto b = static_cast<BrowserId>(id);
                return ResultLineText(control.DocumentTitle(b), control.LocationName(b));
            });
        // Each line goes through AddResultLine so that lines_ and the rows stay in step.
        for (const FindResultLine& line : result.lines) {
            AddResultLine(line);
        }
        ShowBox(MatchesFoundInBrowsersText(result.totalMatches, result.browsersWithMatches),
                mb::kOk | mb::kIconInformation);
    });
}

void frmFindText::cmdClearFindList_Click() {
    FormGuard(kForm, "cmdClearFindList_Click", [&] {
        // The keyword text is cleared before the question, so it is gone even if the answer is No.
        if (Gtk::Entry* entry = txtFind.get_entry()) {
            entry->set_text("");
        }
        if (ShowBox(kClearFindListQuestion, mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) {
            return;
        }
        // Only the keyword file is removed here; this method leaves the entries already in the box
        // untouched.
        const std::string& path = Paths().findKeywords;
        if (FileExists(path)) {
            DeleteFile(path);
        }
    });
}

void frmFindText::CloseFindDlg() {
    FormGuard(kForm, "CloseFindDlg", [&] {
        set_title(kCaption);
        // Results are dropped so that a reopened window starts with an empty list; the focus then
        // returns to the main window.
        ClearResults();
        hide();
        winctl::FocusWindow(wb_);
    });
}

void frmFindText::listResult_Click(int index) {
    FormGuard(kForm, "listResult_Click", [&] {
        // Indices outside the list, including -1 from a missing row, are ignored.
        if (index < 0 || index >= static_cast<int>(lines_.size())) {
            return;
        }
        const long id = lines_[static_cast<std::size_t>(index)].browserId;
        // The tab is looked up by the browser id held in the tabs' item data. An id below 1 skips
        // the lookup and counts as a closed tab.
        const int tab = id >= 1 ? wb_.Tabs().FindByItemData(id) : -1;
        if (tab >= 0) {
            wb_.ChangeTabSelection(tab);
            return;
        }
        // The tab has been closed since the search, so the reader is told and the stale line is
        // removed.
        ShowBox(kBrowserGoneText, mb::kOk | mb::kIconStop);
        RemoveResultLine(index);
    });
}

std::string frmFindText::ResultToolTip(int index) const {
    if (index < 0 || index >= static_cast<int>(lines_.size())) {
        return {};
    }
    const FindResultLine& line = lines_[static_cast<std::size_t>(index)];
    // A line without a browser id shows its own text. Otherwise the address is read live from the
    // control.
    if (line.browserId < 1) {
        return line.text;
    }
    return wb_.Control().LocationURL(static_cast<BrowserId>(line.browserId));
}

void frmFindText::ClearResults() {
    // lines_ and the rows are cleared together so that their indices keep matching.
    lines_.clear();
    for (Gtk::Widget* child : listResult.get_children()) {
        listResult.remove(*child);
        // Rows are created with plain new in AddResultLine, not managed, so each one is deleted
        // here after removal.
        delete child;
    }
}

void frmFindText::AddResultLine(const FindResultLine& line) {
    lines_.push_back(line);
    auto* row = new Gtk::ListBoxRow();
    auto* label = Gtk::manage(new Gtk::Label(line.text));
    label->set_halign(Gtk::ALIGN_START);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->add(*label);
    // The tool tip names the browser's address as it is when the pointer rests on it.
    row->set_has_tooltip(true);
    row->signal_query_tooltip().connect(
        [this, row](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // The index is read from the row when the tool tip is asked for, not captured at
            // creation. After a line above it is removed, the former row 1 sits at index 0 and
            // still matches lines_[0].
            const std::string text = ResultToolTip(row->get_index());
            // An empty text shows no tool tip.
            if (text.empty()) {
                return false;
            }
            tooltip->set_text(text);
            return true;
        });
    listResult.append(*row);
    row->show_all();
}

void frmFindText::RemoveResultLine(int index) {
    if (Gtk::ListBoxRow* row = listResult.get_row_at_index(index)) {
        listResult.remove(*row);
        // The line may be going from inside its own click: it is deleted once that is over.
        Glib::signal_idle().connect_once([row] { delete row; });
    }
    // The same index is erased from lines_, keeping it parallel to the rows.
    lines_.erase(lines_.begin() + index);
}

}  // namespace vz
