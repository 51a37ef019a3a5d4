/*
 * A modal window showing text reports on a browser's document. The combo box picks a section, and
 * the report appears in an editable monospace view with find, save and a right-click menu.
 * SetDocumentObject hands the active frame's document, with a way to fetch the frameset document,
 * to reports_ and shows section 0; comboInfo_Click recomputes the text for the chosen section. The
 * reader's edits go onto undo and redo stacks of whole-text copies. SetReportText marks program
 * changes with settingText_ so they are not recorded, and it empties both stacks. ShowModal runs a
 * nested main loop until the window hides, and closing clears the report instead of destroying the
 * window.
 */
#include "tools/frmDocInfo.h"

#include <gdkmm/cursor.h>
#include <glibmm/main.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/separatormenuitem.h>

#include <utility>

#include "browser/PageHandlers.h"
#include "core/BuildSettings.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {
constexpr const char* kForm = "frmDocInfo";
constexpr const char* kCaption = "Document Information";
// Edits of the report that Undo can take back; each keeps a copy of the whole text.
constexpr std::size_t kUndoDepth = 50;
}  // namespace

frmDocInfo::frmDocInfo() {
    set_title(kCaption);
    set_default_size(760, 560);
    set_modal(true);
    BuildLayout();
    BuildReportMenu();
    signal_delete_event().connect([this](GdkEventAny*) {
        // Returning true keeps GTK from destroying the window; Form_QueryUnload hides it instead,
        // which ends ShowModal's loop.
        Form_QueryUnload();
        return true;
    });
}

frmDocInfo::~frmDocInfo() {
    // Form_Unload is guarded by unloaded_, so running it here after an earlier call does nothing.
    Form_Unload();
}

void frmDocInfo::BuildLayout() {
    picBtns.set_spacing(6);
    picBtns.set_border_width(4);
    // The combo rows follow kDocInfoSections in order, so a row number is the section index later
    // given to reports_.Section.
    for (const char* section : kDocInfoSections) {
        comboInfo.append(section);
    }
    cmdFind.set_tooltip_text("Find in document");
    txtFind.set_hexpand(true);
    picBtns.pack_start(lblCaption, Gtk::PACK_SHRINK);
    picBtns.pack_start(comboInfo, Gtk::PACK_SHRINK);
    picBtns.pack_start(txtFind, Gtk::PACK_EXPAND_WIDGET);
    picBtns.pack_start(cmdFind, Gtk::PACK_SHRINK);
    picBtns.pack_end(cmdClose, Gtk::PACK_SHRINK);
    layout_.pack_start(picBtns, Gtk::PACK_SHRINK);

    txtReport.set_editable(true);
    txtReport.set_monospace(true);
    txtReport.set_wrap_mode(Gtk::WRAP_NONE);
    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller_.set_margin_start(2);
    scroller_.set_margin_end(2);
    scroller_.set_margin_top(2);
    scroller_.set_margin_bottom(2);
    scroller_.add(txtReport);
    layout_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    add(layout_);
    layout_.show_all();

    comboInfo.signal_changed().connect([this] { comboInfo_Click(); });
    cmdFind.signal_clicked().connect([this] { cmdFind_Click(); });
    // Enter in the find box searches only when it holds text.
    txtFind.get_entry()->signal_activate().connect([this] {
        if (!txtFind.get_active_text().empty()) {
            cmdFind_Click();
        }
    });
    cmdClose.signal_clicked().connect([this] { Form_QueryUnload(); });

    // The reader's own edits can be taken back; the program's changes of the whole text
    // cannot.
    txtReport.get_buffer()->signal_begin_user_action().connect([this] {
        // Text the program sets while settingText_ is true is not pushed as an undo step.
        if (settingText_) {
            return;
        }
        // The text before the edit is saved; on the 51st edit the oldest copy is dropped, leaving
        // kUndoDepth copies.
        undo_.push_back(ReportText());
        if (undo_.size() > kUndoDepth) {
            undo_.erase(undo_.begin());
        }
        // A new edit discards anything that could have been redone.
        redo_.clear();
    });

    // The view's own menu gives way to the window's.
    txtReport.signal_button_press_event().connect(
        [](GdkEventButton* e) { return e->type == GDK_BUTTON_PRESS && e->button == 3; }, false);
    // The press of button 3 is swallowed before the view's default handler, as both handlers
    // connect with after set to false, so the view does not open its own menu; the release opens
    // the window's menu instead.
    txtReport.signal_button_release_event().connect(
        [this](GdkEventButton* e) {
            if (e->button != 3) {
                return false;
            }
            FormGuard(kForm, "kwWB1_OnWMMessage", [&] {
                PrepareReportMenu();
                mnuReport.popup_at_pointer(reinterpret_cast<GdkEvent*>(e));
            });
            return true;
        },
        false);
    // The keyboard's menu key opens the same menu, with its top-left corner at the centre of the
    // view.
    txtReport.signal_popup_menu().connect(
        [this] {
            FormGuard(kForm, "kwWB1_OnWMMessage", [&] {
                PrepareReportMenu();
                mnuReport.popup_at_widget(&txtReport, Gdk::GRAVITY_CENTER, Gdk::GRAVITY_NORTH_WEST,
                                          nullptr);
            });
            return true;
        },
        false);
}

void frmDocInfo::BuildReportMenu() {
    // Pairs with no caption become separators; each other item is stored under its command in
    // reportItems so PrepareReportMenu can enable or disable it.
    const std::pair<int, const char*> items[] = {
        {kCmdSave, "Save"},     {0, nullptr},     {kCmdRedo, "Redo"},          {kCmdUndo, "Undo"},
        {0, nullptr},           {kCmdCut, "Cut"}, {kCmdCopy, "Copy"},          {kCmdPaste, "Paste"},
        {kCmdDelete, "Delete"}, {0, nullptr},     {kCmdSelectAll, "SelectAll"}};
    for (const auto& [command, caption] : items) {
        if (!caption) {
            mnuReport.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
            continue;
        }
        auto* item = Gtk::manage(new Gtk::MenuItem(caption));
        // The init-capture copies command, as a structured binding cannot be captured directly
        // before C++20.
        item->signal_activate().connect([this, c = command] { ReportMenuCommand(c); });
        mnuReport.append(*item);
        reportItems[command] = item;
    }
    mnuReport.show_all();
    mnuReport.attach_to_widget(txtReport);
}

void frmDocInfo::Form_Load() {
    if (loaded_) {
        return;
    }
    // loaded_ is set before the guarded body runs, so a load that fails is not retried.
    loaded_ = true;
    FormGuard(kForm, "Form_Load", [&] {
        // The box shares the keyword history of the program's other find boxes.
        keywordBox_.SetKeywords(ReadFindKeywords(Paths().findKeywords));
        // Registration is undone in Form_Unload, which must run before the box is destroyed.
        RegisterFindKeywordBox(&keywordBox_);
    });
}

void frmDocInfo::Form_Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    IgnoringErrors([&] {
        UnregisterFindKeywordBox(&keywordBox_);
        reports_.Clear();
        SetReportText("");
    });
}

int frmDocInfo::ShowBox(const std::string& text, int flags) {
    return winctl::ShowMessageBox(text, this, flags, build::kProductName);
}

std::string frmDocInfo::ReportText() const {
    // get_buffer is not const, hence the const_cast; the buffer is only read.
    auto buffer = const_cast<Gtk::TextView&>(txtReport).get_buffer();
    return buffer->get_text(true);
}

void frmDocInfo::SetReportText(const std::string& text) {
    settingText_ = true;
    txtReport.get_buffer()->set_text(text);
    settingText_ = false;
    // Program-set text starts a fresh history, so Undo cannot return to a previous report.
    undo_.clear();
    redo_.clear();
}

bool frmDocInfo::SetDocumentObject(BrowserControl& control, BrowserId id) {
    bool set = false;
    FormGuard(kForm, "SetDocumentObject", [&] {
        // Ids below 1 name no browser; false is returned and the report stays as it was.
        if (id < 1) {
            return;
        }
        std::optional<DocumentObject> document = control.ActiveFrameDocument(id);
        if (!document) {
            return;
        }
        set_title(document->title);
        BrowserControl* c = &control;
        // The main frameset document is read only if the general report is shown.
        reports_.SetDocument(std::move(*document), [c, id]() -> std::optional<DocumentObject> {
            if (!c->IsFrameset(id)) {
                return std::nullopt;
            }
            return c->Document(id);
        });
        set = true;
        // set_active(0) fires no change when row 0 is already active, so in that case the report
        // is computed directly; otherwise the change signal calls comboInfo_Click.
        if (comboInfo.get_active_row_number() == 0) {
            comboInfo_Click();
        } else {
            comboInfo.set_active(0);
        }
    });
    return set;
}

void frmDocInfo::ShowModal(Gtk::Window* owner) {
    FormGuard(kForm, "Show", [&] {
        Form_Load();
        if (owner && owner != this) {
            set_transient_for(*owner);
        }
        show();
        winctl::FocusWindow(*this);
        txtReport.grab_focus();
        // A nested loop, as a modal window runs; the browsers' events go on arriving.
        while (get_visible()) {
            Glib::MainContext::get_default()->iteration(true);
        }
    });
}

void frmDocInfo::Form_QueryUnload() {
    FormGuard(kForm, "Form_QueryUnload", [&] {
        reports_.Clear();
        SetReportText("");
        hide();
    });
}

void frmDocInfo::comboInfo_Click() {
    FormGuard(kForm, "comboInfo_Click", [&] {
        const int section = comboInfo.get_active_row_number();
        // A row number of -1 means no section is chosen.
        if (section < 0 || !reports_.HasDocument()) {
            return;
        }
        Glib::RefPtr<Gdk::Window> window = get_window();
        if (window) {
            // The watch cursor shows while the section is computed; set_cursor with no argument
            // below restores the parent window's cursor.
            window->set_cursor(Gdk::Cursor::create(get_display(), Gdk::WATCH));
        }
        SetReportText("");
        // A report that fails to compute leaves the view empty; the error is reported.
        FormGuard(kForm, "comboInfo_Click", [&] { SetReportText(reports_.Section(section)); });
        if (get_visible()) {
            txtReport.grab_focus();
        }
        if (window) {
            window->set_cursor();
        }
    });
}

void frmDocInfo::cmdFind_Click() {
    FormGuard(kForm, "cmdFind_Click", [&] {
        const std::string keyword = txtFind.get_active_text();
        if (keyword.empty()) {
            return;
        }
        AddToFindCombos(keyword);
        // The search start comes from find_, which this method updates with the last match or the
        // no-more-matches flag.
        const long at = FindInReport(ReportText(), keyword, ReportFindStart(find_));
        if (at < 0) {
            // A failed search is reported through the window title.
            set_title(kNoMoreMatchesText);
            find_.noMoreMatches = true;
            return;
        }
        find_.lastMatch = at;
        auto buffer = txtReport.get_buffer();
        // Buffer offsets count characters, not bytes, so the selection length is the keyword's
        // UTF-8 character count: "café" is 5 bytes but 4 characters.
        const auto length =
            static_cast<int>(g_utf8_strlen(keyword.c_str(), static_cast<gssize>(keyword.size())));
        Gtk::TextIter from = buffer->get_iter_at_offset(static_cast<int>(at));
        Gtk::TextIter to = buffer->get_iter_at_offset(static_cast<int>(at) + length);
        buffer->select_range(from, to);
        txtReport.scroll_to(from);
        txtReport.grab_focus();
    });
}

void frmDocInfo::SaveDocInfoRichEditText() {
    FormGuard(kForm, "SaveDocInfoRichEditText", [&] {
        const std::string text = ReportText();
        if (text.empty()) {
            ShowBox(kNothingToSaveText, mb::kOk | mb::kIconExclamation);
            return;
        }
        // Reports go where a visitor's files go, and nowhere else.
        const std::string folder = DownloadFolder();
        if (folder.empty()) {
            ShowBox(kDocInfoNotSavedText, mb::kOk | mb::kIconExclamation);
            return;
        }
        std::optional<std::string> path = winctl::ShowSaveFileDialog(
            this, kSaveDocInfoTitle, folder, DocInfoFileName(get_title()), ".txt");
        // No path means the dialog was cancelled; a result of 0 from WriteTextFile is reported as
        // not saved.
        if (path && WriteTextFile(*path, text, false, true) == 0) {
            ShowBox(kDocInfoNotSavedText, mb::kOk | mb::kIconExclamation);
        }
    });
}

void frmDocInfo::PrepareReportMenu() {
    auto buffer = txtReport.get_buffer();
    // Everything is switched off first, then each item is switched back on from the current state.
    for (int c : {kCmdRedo, kCmdUndo, kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete, kCmdSelectAll}) {
        reportItems[c]->set_sensitive(false);
    }
    reportItems[kCmdRedo]->set_sensitive(!redo_.empty());
    reportItems[kCmdUndo]->set_sensitive(!undo_.empty());
    reportItems[kCmdSave]->set_sensitive(true);
    reportItems[kCmdSelectAll]->set_sensitive(true);
    const bool selection = buffer->get_has_selection();
    reportItems[kCmdCut]->set_sensitive(selection);
    reportItems[kCmdCopy]->set_sensitive(selection);
    reportItems[kCmdDelete]->set_sensitive(selection);
    // wait_is_text_available asks the clipboard synchronously, so the menu reflects what Paste
    // would insert now.
    reportItems[kCmdPaste]->set_sensitive(Gtk::Clipboard::get()->wait_is_text_available());
}

void frmDocInfo::Undo() {
    if (undo_.empty()) {
        return;
    }
    std::string earlier = std::move(undo_.back());
    undo_.pop_back();
    // The current text goes onto redo, so Redo can bring it back.
    redo_.push_back(ReportText());
    // The flag keeps this replacement from being pushed as a new edit and from clearing redo.
    settingText_ = true;
    txtReport.get_buffer()->set_text(earlier);
    settingText_ = false;
}

void frmDocInfo::Redo() {
    if (redo_.empty()) {
        return;
    }
    std::string later = std::move(redo_.back());
    redo_.pop_back();
    // The text being replaced goes back onto undo, so Undo and Redo can alternate without limit.
    undo_.push_back(ReportText());
    settingText_ = true;
    txtReport.get_buffer()->set_text(later);
    settingText_ = false;
}

void frmDocInfo::ReportMenuCommand(int command) {
    FormGuard(kForm, "kwWB1_OnWMMessage", [&] {
        auto buffer = txtReport.get_buffer();
        auto clipboard = Gtk::Clipboard::get();
        switch (command) {
            case kCmdSave:
                SaveDocInfoRichEditText();
                break;
            case kCmdUndo:
                Undo();
                break;
            case kCmdRedo:
                Redo();
                break;
            case kCmdCut:
                // true lets the cut act as if the text is editable wherever no tag says otherwise.
                buffer->cut_clipboard(clipboard, true);
                break;
            case kCmdCopy:
                buffer->copy_clipboard(clipboard);
                break;
            case kCmdPaste:
                buffer->paste_clipboard(clipboard);
                break;
            case kCmdDelete:
                // The two true arguments make the deletion an interactive one in text that is
                // editable by default.
                buffer->erase_selection(true, true);
                break;
            case kCmdSelectAll:
                buffer->select_range(buffer->begin(), buffer->end());
                break;
            default:
                break;
        }
    });
}

}  // namespace vz
