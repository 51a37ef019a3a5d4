/*
 * Runs the download manager window, which holds a list of URLs fetched one at a time through a
 * browser control kept hidden in the window, with status labels, a progress bar and optional
 * numbered renaming of saved files. Form_Load builds the widgets, connects the control's download
 * signals and fills the list from the list file and the saved rename state; Form_Unload writes
 * both back. CmdDl_Click starts a download and stores the control's download id in the row's
 * itemData column. The control's events then update the labels and, when a download ends, remove
 * the row with that id and may arm a one-shot timer that starts the next entry. stopRequested_ is
 * set by Stop, Delete and the visitor reset, and the FileDownloadEx and progress handlers pass it
 * back as cancel.
 */
#include "downloads/frmDlManager.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "browser/AppForms.h"
#include "browser/PageHandlers.h"
#include "browser/frmWB.h"
#include "core/BuildSettings.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "downloads/DownloadFolder.h"
#include "kiosk/Timers.h"
#include "popups/BlockCopy.h"
#include "winctl/InputBox.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

// The form name that every FormGuard call in this file is tagged with.
constexpr const char* kForm = "frmDlManager";
constexpr const char* kCaption = "Download Manager";

// The design texts of the status labels.
constexpr const char* kStatusDesign[8] = {
    "Download URL List:", "...",          "of ... Bytes",    "...",
    "Transfer rate:",     "Resuming: No", "Redirecting: No", "..."};

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return g_ascii_strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// Only the title, default size and model are set up here; the widgets are built later by
// Form_Load, so the window exists empty until it is first loaded.
frmDlManager::frmDlManager(BrowserControl& control, Gtk::Widget* controlWidget,
                           std::string listPath, std::string renamePath)
    : control_(control),
      controlWidget_(controlWidget),
      listPath_(std::move(listPath)),
      renamePath_(std::move(renamePath)) {
    set_title(kCaption);
    // A height of -1 leaves the height at the contents' natural size.
    set_default_size(560, -1);
    store_ = Gtk::ListStore::create(columns_);
    // Returning true stops GTK's default destroy. Closing the window only hides it through
    // Form_QueryUnload, so it can be shown again with its list and state intact.
    signal_delete_event().connect([this](GdkEventAny*) {
        Form_QueryUnload();
        return true;
    });
}

// Cuts the one-shot timer and every control signal connection, because their callbacks capture
// this.
frmDlManager::~frmDlManager() {
    tmrDL_.disconnect();
    for (auto& c : connections_) {
        c.disconnect();
    }
}

// ---- Load and unload -----------------------------------------------------------------

void frmDlManager::Form_Load() {
    // loaded_ is set before the body runs, so ShowOwned and AddUrlFromPage, which both call
    // Form_Load, never add the widgets or connect the signals a second time.
    if (loaded_) {
        return;
    }
    loaded_ = true;
    FormGuard(kForm, "Form_Load", [&] {
        BuildLayout();
        ConnectControl();
        LoadFiles();
        // Starts with Download enabled and Stop disabled.
        SetRunning(false);
    });
}

void frmDlManager::BuildLayout() {
    layout_.set_border_width(8);
    add(layout_);
    // The label indices match kStatusDesign; the grid below and the handlers refer to the labels
    // by these numbers.
    for (int i = 0; i < 8; ++i) {
        lblDlStatus[static_cast<std::size_t>(i)].set_text(kStatusDesign[i]);
        lblDlStatus[static_cast<std::size_t>(i)].set_xalign(0.0f);
    }
    layout_.pack_start(lblDlStatus[0], Gtk::PACK_SHRINK);
    lisDlUrls.set_model(store_);
    lisDlUrls.append_column("URL", columns_.url);
    lisDlUrls.set_headers_visible(false);
    lisDlUrls.set_enable_search(false);
    // The entry under the pointer is its own tip: long addresses do not fit the list.
    lisDlUrls.set_tooltip_column(0);
    listScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    listScroller_.set_shadow_type(Gtk::SHADOW_IN);
    listScroller_.set_size_request(-1, 120);
    listScroller_.add(lisDlUrls);
    layout_.pack_start(listScroller_, Gtk::PACK_EXPAND_WIDGET);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // Each button's index is the case it selects in CmdDl_Click: 0 Download, 1 Stop, 2 Delete, 3
    // Close.
    static const char* const kButtons[4] = {"Download", "Stop", "Delete", "Close"};
    for (int i = 0; i < 4; ++i) {
        Gtk::Button& b = CmdDl[static_cast<std::size_t>(i)];
        b.set_label(kButtons[i]);
        // i is captured by value, so each button passes its own index rather than the final value
        // of the loop.
        b.signal_clicked().connect([this, i] { CmdDl_Click(i); });
        buttons->pack_start(b, Gtk::PACK_SHRINK);
    }
    layout_.pack_start(*buttons, Gtk::PACK_SHRINK);

    layout_.pack_start(chkRenameFiles, Gtk::PACK_SHRINK);
    auto* rename = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // These defaults stay only when LoadFiles finds no saved rename state it can parse.
    txtFileRenameStartNum.set_text("100");
    txtFileRenameStartNum.set_width_chars(8);
    txtFileRenameStartText.set_text("_Mov");
    rename->pack_start(txtFileRenameStartNum, Gtk::PACK_SHRINK);
    rename->pack_start(txtFileRenameStartText, Gtk::PACK_EXPAND_WIDGET);
    layout_.pack_start(*rename, Gtk::PACK_SHRINK);
    chkResume.set_tooltip_text("Not all servers support this option!");
    layout_.pack_start(chkResume, Gtk::PACK_SHRINK);
    layout_.pack_start(chkConfirmStop, Gtk::PACK_SHRINK);
    layout_.pack_start(chkContinue, Gtk::PACK_SHRINK);

    txtUrl.set_text("Downloading ...");
    txtSave.set_text("Saving to ...");
    for (Gtk::Entry* e : {&txtUrl, &txtSave}) {
        e->set_editable(false);
        layout_.pack_start(*e, Gtk::PACK_SHRINK);
    }
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_column_spacing(12);
    grid->set_row_spacing(2);
    // Label 1 spans both columns of row 0. Rows 1 to 3 pair bytes received (3) with the total (2),
    // rate (4) with percent (7), and resuming (5) with redirecting (6).
    grid->attach(lblDlStatus[1], 0, 0, 2, 1);
    grid->attach(lblDlStatus[3], 0, 1, 1, 1);
    grid->attach(lblDlStatus[2], 1, 1, 1, 1);
    grid->attach(lblDlStatus[4], 0, 2, 1, 1);
    grid->attach(lblDlStatus[7], 1, 2, 1, 1);
    grid->attach(lblDlStatus[5], 0, 3, 1, 1);
    grid->attach(lblDlStatus[6], 1, 3, 1, 1);
    layout_.pack_start(*grid, Gtk::PACK_SHRINK);
    // The bar reaches across the window below the byte count.
    progressBar.set_margin_top(5);
    progressBar.set_size_request(-1, 17);
    layout_.pack_start(progressBar, Gtk::PACK_SHRINK);
    // show_all runs before the control widget is packed, and set_no_show_all then keeps any later
    // show_all from revealing it.
    layout_.show_all();
    if (controlWidget_) {
        // The control only fetches; it shows nothing.
        layout_.pack_end(*controlWidget_, Gtk::PACK_SHRINK);
        controlWidget_->set_no_show_all(true);
        controlWidget_->hide();
    }
}

// Each connection is kept in connections_ so that the destructor can disconnect them. This runs
// once, from Form_Load.
void frmDlManager::ConnectControl() {
    auto& c = control_;
    auto& k = connections_;
    k.push_back(
        c.FileDownloadEx.connect(sigc::mem_fun(*this, &frmDlManager::kwWB1_FileDownloadEx)));
    k.push_back(c.OnFileDLBeginningTransaction.connect(
        sigc::mem_fun(*this, &frmDlManager::kwWB1_OnFileDLBeginningTransaction)));
    k.push_back(
        c.OnFileDLProgress.connect(sigc::mem_fun(*this, &frmDlManager::kwWB1_OnFileDLProgress)));
    k.push_back(c.OnFileDLEndDownload.connect(
        sigc::mem_fun(*this, &frmDlManager::kwWB1_OnFileDLEndDownload)));
    k.push_back(c.OnFileDLDownloadError.connect(
        sigc::mem_fun(*this, &frmDlManager::kwWB1_OnFileDLDownloadError)));
    k.push_back(c.OnFileDLCancelDownload.connect(
        sigc::mem_fun(*this, &frmDlManager::kwWB1_OnFileDLCancelDownload)));
    k.push_back(
        c.OnFileDLResponse.connect(sigc::mem_fun(*this, &frmDlManager::kwWB1_OnFileDLResponse)));
}

void frmDlManager::LoadFiles() {
    // A missing file is not an error: the list simply starts empty, and the save at unload creates
    // the file.
    if (FileExists(listPath_) && !std::ifstream(listPath_, std::ios::binary)) {
        // A list the kiosk cannot read is kept as it is, never replaced by what this run
        // gathers.
        listFileUnreadable_ = true;
        std::string text = "The download list " + listPath_ + " cannot be read; it is kept.";
        LogAllErrors(text);
    }
    std::vector<std::string> urls;
    LoadListBoxFromFile(urls, listPath_, false);
    for (const std::string& url : urls) {
        AddListItem(url);
    }
    // When the rename file parses, its counter and text replace the defaults; otherwise the
    // defaults remain.
    if (std::optional<LastRename> r = ParseLastRename(ReadTextFile(renamePath_))) {
        txtFileRenameStartNum.set_text(r->counter);
        txtFileRenameStartText.set_text(r->text);
    }
}

void frmDlManager::Form_Unload() {
    // Without a prior load the widgets hold nothing read from the files, so nothing is written
    // back.
    if (!loaded_) {
        return;
    }
    FormGuard(kForm, "Form_Unload", [&] {
        // Stops any pending continue timer and zeroes the transfer state before the files are
        // written.
        tmrDL_.disconnect();
        downloadFolder_.clear();
        totalBytes_ = 0;
        meter_.Reset();
        percent_ = 0;
        stopRequested_ = false;
        // An empty list leaves the previous file as it was.
        if (!listFileUnreadable_) {
            SaveListBoxToFile(ListItems(), listPath_);
        }
        const std::string counter = txtFileRenameStartNum.get_text();
        const std::string text = txtFileRenameStartText.get_text();
        // The rename state is written only when both boxes hold text; otherwise the previous file
        // is kept.
        if (!counter.empty() && !text.empty()) {
            AtomicWriteFile(renamePath_, FormatLastRename(counter, text));
        }
    });
    loaded_ = false;
}

// Prepares the window for a new visitor: every row with a positive download id is cancelled, the
// list and labels are emptied and the list file is deleted. The file is removed even when the
// window was never loaded.
void frmDlManager::ClearForNextVisitor() {
    FormGuard(kForm, "ClearForNextVisitor", [&] {
        tmrDL_.disconnect();
        if (loaded_) {
            for (int i = ListCount() - 1; i >= 0; --i) {
                // An id of 0 means the row was never started, and a non-positive id means the
                // start failed, so only positive ids are cancelled.
                if (ItemData(i) > 0) {
                    control_.CancelDownload(ItemData(i));
                }
            }
            // Any FileDownloadEx or progress event that still arrives for a cancelled download is
            // answered with cancel.
            stopRequested_ = true;
            SetRunning(false);
            store_->clear();
            txtUrl.set_text("");
            txtSave.set_text("");
        }
        // Saving an empty list leaves the old file, so the file goes instead.
        if (!listFileUnreadable_) {
            // The error_code overload reports a missing file or a failed removal through ignored
            // instead of throwing.
            std::error_code ignored;
            std::filesystem::remove(listPath_, ignored);
        }
    });
}

void frmDlManager::ShowOwned(Gtk::Window* owner) {
    FormGuard(kForm, "ShowOwned", [&] {
        // Loading before show() makes sure the window has its contents and its list when it first
        // appears.
        Form_Load();
        if (owner) {
            set_transient_for(*owner);
        }
        show();
        winctl::FocusWindow(*this);
    });
}

// Hides the window rather than unloading it; Form_Unload is not run, so the list and rename state
// are written only when Form_Unload is called.
void frmDlManager::Form_QueryUnload() {
    FormGuard(kForm, "Form_QueryUnload", [&] {
        if (frmWB* wb = AppForms().wb) {
            winctl::FocusWindow(*wb);
        }
        hide();
    });
}

// ---- The list ------------------------------------------------------------------------

Gtk::TreeModel::iterator frmDlManager::Row(int index) const {
    // An out-of-range index goes to RaiseSubscriptOutOfRange before the store is indexed.
    if (index < 0 || index >= ListCount()) {
        RaiseSubscriptOutOfRange();
    }
    return store_->children()[static_cast<unsigned>(index)];
}

int frmDlManager::ListCount() const {
    return static_cast<int>(store_->children().size());
}

std::string frmDlManager::ListItem(int index) const {
    // The stored text is already valid UTF-8 from AddListItem, so for a URL added with invalid
    // bytes this returns the replaced text, not the original bytes.
    return Glib::ustring((*Row(index))[columns_.url]).raw();
}

long frmDlManager::ItemData(int index) const {
    return (*Row(index))[columns_.itemData];
}

std::vector<std::string> frmDlManager::ListItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < ListCount(); ++i) {
        items.push_back(ListItem(i));
    }
    return items;
}

int frmDlManager::ListIndex() const {
    Gtk::TreeModel::iterator selected =
        const_cast<Gtk::TreeView&>(lisDlUrls).get_selection()->get_selected();
    // The store is a flat list, so the first index of the path is the row number; -1 means nothing
    // is selected.
    return selected ? store_->get_path(selected)[0] : -1;
}

void frmDlManager::SetListIndex(int index) {
    if (index < 0) {
        lisDlUrls.get_selection()->unselect_all();
        return;
    }
    lisDlUrls.get_selection()->select(Row(index));
}

void frmDlManager::AddListItem(const std::string& url) {
    Gtk::TreeModel::Row row = *store_->append();
    // The list shows text; bytes that are not UTF-8 are shown replaced.
    gchar* valid = g_utf8_make_valid(url.data(), static_cast<gssize>(url.size()));
    row[columns_.url] = Glib::ustring(valid);
    g_free(valid);
    // 0 marks a row whose download has not started. CmdDl_Click writes the control's id here, and
    // Delete treats any id below 1 as not running.
    row[columns_.itemData] = 0;
}

void frmDlManager::RemoveListItem(int index) {
    store_->erase(Row(index));
}

// ---- Buttons and timer ---------------------------------------------------------------

int frmDlManager::Box(const std::string& text, Gtk::Window* owner, int flags,
                      const std::string& title) {
    // An empty title is replaced by the product name.
    return winctl::ShowMessageBox(text, owner, flags, title.empty() ? build::kProductName : title);
}

// Builds the same navigation context the main window uses, leaving the start URL empty when there
// is no main window. An empty result means the URL may be fetched.
std::string frmDlManager::Refusal(const std::string& url) const {
    NavigationContext ctx;
    ctx.kioskStartUrl = AppForms().wb ? AppForms().wb->KioskStartUrl() : std::string();
    ctx.kioskHomeUrl = KioskHomeUrl();
    ctx.blockCopy = &BlockCopy().lists;
    ctx.blockMode = BlockCopy().mode;
    return DownloadUrlRefusal(url, ctx);
}

void frmDlManager::SetRunning(bool running) {
    // Only Download and Stop are toggled; Delete and Close stay enabled throughout.
    CmdDl[0].set_sensitive(!running);
    CmdDl[1].set_sensitive(running);
}

void frmDlManager::EnableTimer() {
    // The connected() check keeps two timers from being armed at once.
    if (!tmrDL_.connected()) {
        tmrDL_ = Glib::signal_timeout().connect(
            [this] {
                tmrDL_Timer();
                // Returning false removes the timeout source after a single firing, so the timer
                // is one-shot.
                return false;
            },
            250);
    }
}

void frmDlManager::tmrDL_Timer() {
    FormGuard(kForm, "tmrDL_Timer", [&] {
        // Disconnecting first clears tmrDL_, so EnableTimer can arm it again during the download
        // started below.
        tmrDL_.disconnect();
        if (ListCount() > 0) {
            CmdDl_Click(0);
        }
    });
}

void frmDlManager::SetupDownload(const std::string& url, const std::string& path) {
    // Resets the labels, the bar, the meter and stopRequested_ before StartDownload, so the new
    // download's events start from zero and an earlier Stop cannot cancel it.
    FormGuard(kForm, "SetupDownload", [&] {
        txtUrl.set_text("Downloading: " + url);
        txtSave.set_text("Saving to: " + path);
        lblDlStatus[1].set_text("Setting up download");
        lblDlStatus[2].set_text("of ... Bytes");
        lblDlStatus[3].set_text("");
        lblDlStatus[4].set_text("Transfer rate: 00 KB/s");
        lblDlStatus[5].set_text("Resuming: No");
        lblDlStatus[6].set_text("Redirecting: No");
        lblDlStatus[7].set_text("%");
        totalBytes_ = 0;
        progressBar.set_fraction(0);
        meter_.Reset();
        percent_ = 0;
        stopRequested_ = false;
        SetRunning(true);
    });
}

void frmDlManager::CmdDl_Click(int index) {
    FormGuard(kForm, "CmdDl_Click", [&] {
        switch (index) {
            case 0: {
                // An entry of -1 means the URL was typed into the input box rather than taken from
                // the list.
                int entry = -1;
                std::string url;
                if (ListCount() > 0) {
                    entry = ListIndex();
                    if (entry < 0) {
                        entry = 0;
                        SetListIndex(0);
                    }
                    url = ListItem(entry);
                } else {
                    url = winctl::ShowInputBox("Enter file to download:", this, "Download");
                    if (url.empty()) {
                        return;
                    }
                }
                // The window fetches nothing the main window would not open.
                if (const std::string refusal = Refusal(url); !refusal.empty()) {
                    Box(refusal, this, mb::kOk | mb::kIconExclamation, "Download");
                    return;
                }
                // A typed URL joins the list only after it has passed the refusal check.
                if (entry < 0) {
                    AddListItem(url);
                    entry = ListCount() - 1;
                }
                const std::string folder = DownloadFolder();
                if (folder.empty()) {
                    Box(kSavePageFailedText, this, mb::kOk | mb::kIconExclamation, "Download");
                    return;
                }
                downloadFolder_ = AddBackslash(folder);
                // The path shown here is derived from the URL; kwWB1_FileDownloadEx replaces it
                // with the path actually chosen.
                SetupDownload(url, downloadFolder_ + UrlDecode(ExtractPureFilename(url)));
                const long id = control_.StartDownload(url, downloadFolder_);
                // The id is written only if the row at entry still exists and shows exactly this
                // URL text.
                if (entry < ListCount() && ListItem(entry) == url) {
                    (*Row(entry))[columns_.itemData] = id;
                }
                // A non-positive id means the start failed, so the buttons return to idle.
                if (id <= 0) {
                    SetRunning(false);
                }
                break;
            }
            case 1: {
                const int entry = ListIndex();
                // Stop acts only on a selected row.
                if (ListCount() == 0 || entry < 0) {
                    return;
                }
                // Asks only when chkConfirmStop is ticked; any answer other than Yes leaves the
                // download running.
                if (chkConfirmStop.get_active() &&
                    Box("Proceed to stop download of " + ListItem(entry), this,
                        mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) {
                    return;
                }
                set_title("Attempting to stop download ...");
                // The stored id of the selected row is cancelled; stopRequested_ also makes the
                // next progress event answer with cancel.
                control_.CancelDownload(ItemData(entry));
                stopRequested_ = true;
                break;
            }
            case 2: {
                const int entry = ListIndex();
                if (entry < 0) {
                    if (ListCount() > 0) {
                        Box("Please select an item from the list first.", this, mb::kOk);
                    }
                    return;
                }
                const long id = ItemData(entry);
                // The row has not started (id 0), or its start failed, so only its removal is
                // offered.
                if (id < 1) {
                    if (Box("Delete download link from list?", this,
                            mb::kYesNo | mb::kIconQuestion) == mb::kIdYes) {
                        RemoveListItem(entry);
                    }
                    return;
                }
                if (Box("Cancel download of this item and remove from list?", this,
                        mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) {
                    return;
                }
                control_.CancelDownload(id);
                stopRequested_ = true;
                SetRunning(false);
                // The box ran a loop of its own: the entry is looked up again.
                for (int i = 0; i < ListCount(); ++i) {
                    if (ItemData(i) == id) {
                        RemoveListItem(i);
                        break;
                    }
                }
                break;
            }
            case 3:
                // Close only hides the window, like closing it from the title bar.
                Form_QueryUnload();
                break;
            default:
                break;
        }
    });
}

bool frmDlManager::AddUrlFromPage(Gtk::Window* owner, const std::string& url) {
    // Returns true only when the URL was appended. Form_Load runs first, so the list file has been
    // read before duplicates are checked.
    return FormGuard(kForm, "AddUrlFromPage", [&] {
        if (url.empty()) {
            return false;
        }
        Form_Load();
        if (const std::string refusal = Refusal(url); !refusal.empty()) {
            Box(refusal, owner, mb::kOk | mb::kIconExclamation, "Download");
            return false;
        }
        // Duplicates are found ignoring ASCII case, comparing against the texts the list stores.
        for (int i = 0; i < ListCount(); ++i) {
            if (SameTextIgnoringCase(ListItem(i), url)) {
                Box(url + " already exists in the download manager.", owner, mb::kOk);
                return false;
            }
        }
        AddListItem(url);
        return true;
    });
}

// ---- Events of the control -----------------------------------------------------------

void frmDlManager::kwWB1_OnFileDLBeginningTransaction(BrowserId, long, const std::string&,
                                                      const std::string&, bool&) {
    // Updates one label only, without a FormGuard.
    lblDlStatus[1].set_text("Sending Request ...");
}

void frmDlManager::kwWB1_FileDownloadEx(BrowserId, long, FileDownloadExArgs& args) {
    FormGuard(kForm, "kwWB1_FileDownloadEx", [&] {
        args.sendProgress = false;
        lblDlStatus[1].set_text("Starting download:");
        // The rate is measured from this point, so request and redirect time are not counted.
        meter_.Start(TransferMeter::Clock::now());
        if (!args.redirectUrl.empty()) {
            lblDlStatus[6].set_text("Redirecting: Yes");
        }
        totalBytes_ = 0;
        // When the headers announce no length, totalBytes_ stays 0 and the progress handler takes
        // the expected size instead.
        if (std::optional<AnnouncedLength> length = ContentLengthOf(args.responseHeaders)) {
            totalBytes_ = length->bytes;
            lblDlStatus[2].set_text("of " + length->text + " Bytes");
        }
        const std::string folder = DownloadFolder();
        if (folder.empty()) {
            args.cancel = true;
            return;
        }
        std::string path;
        if (chkRenameFiles.get_active()) {
            // The counter is advanced and written back before the name is built, so each file gets
            // the next number and Form_Unload saves the last one used.
            const std::string counter = NextRenameCounter(txtFileRenameStartNum.get_text());
            txtFileRenameStartNum.set_text(counter);
            path = AddBackslash(folder) +
                   RenamedFileName(counter, txtFileRenameStartText.get_text(), args.extension);
        } else {
            path = DownloadTargetPath(folder, args.fileName);
        }
        txtSave.set_text("Saving to: " + path);
        args.path = path;
        // A Stop clicked while the download was being set up cancels it here, after the path has
        // been chosen.
        args.cancel = stopRequested_;
    });
}

void frmDlManager::kwWB1_OnFileDLProgress(BrowserId, long, const std::string&, long long received,
                                          long long expected, bool& cancel) {
    FormGuard(kForm, "kwWB1_OnFileDLProgress", [&] {
        // cancel is set first, so a requested stop still reaches the control when the size is
        // unknown and the handler returns early.
        cancel = stopRequested_;
        lblDlStatus[3].set_text(std::to_string(received));
        // 0 means the total is not yet known; it is taken once from the first event whose expected
        // size is at least 1. Until then the rate and percent are not updated.
        if (totalBytes_ == 0) {
            if (expected < 1) {
                return;
            }
            totalBytes_ = static_cast<double>(expected);
        }
        if (std::optional<std::string> rate =
                meter_.RateText(received, TransferMeter::Clock::now())) {
            lblDlStatus[4].set_text(*rate);
        }
        if (std::optional<long> percent = PercentOf(received, totalBytes_)) {
            percent_ = *percent;
            lblDlStatus[7].set_text(std::to_string(percent_) + "%");
            // If PercentOf gives a value outside 0 to 100, the bar stays within its range while
            // the label shows the number itself.
            progressBar.set_fraction(std::clamp(percent_, 0L, 100L) / 100.0);
        }
    });
}

// Shared by a finished download and by a failed one the visitor chose to drop: it removes the
// first row carrying the id and then continues with the list or goes idle.
void frmDlManager::EndOf(long downloadId) {
    lblDlStatus[1].set_text("Downloaded");
    set_title("...");
    for (int i = 0; i < ListCount(); ++i) {
        if (ItemData(i) == downloadId) {
            RemoveListItem(i);
            break;
        }
    }
    if (chkContinue.get_active() && ListCount() > 0) {
        // The next entry starts 250 ms later from the main loop, outside this control event.
        EnableTimer();
    } else {
        SetRunning(false);
    }
}

void frmDlManager::kwWB1_OnFileDLEndDownload(BrowserId, long downloadId, const std::string&) {
    FormGuard(kForm, "kwWB1_OnFileDLEndDownload", [&] { EndOf(downloadId); });
}

void frmDlManager::kwWB1_OnFileDLDownloadError(BrowserId, long downloadId, const std::string& url,
                                               const std::string& cause) {
    FormGuard(kForm, "kwWB1_OnFileDLDownloadError", [&] {
        // The box has no owner window. No re-arms the timer, which starts the selected row or,
        // with none selected, the first row.
        const int answer = Box("Unable to download " + url + " Cause: " + cause +
                                   " Click Yes to remove from list or No to try again",
                               nullptr, mb::kYesNo | mb::kIconStop);
        if (answer == mb::kIdYes) {
            EndOf(downloadId);
        } else {
            EnableTimer();
        }
    });
}

void frmDlManager::kwWB1_OnFileDLCancelDownload(BrowserId, long, const std::string& url, long) {
    FormGuard(kForm, "kwWB1_OnFileDLCancelDownload", [&] {
        set_title("Download Cancelled");
        // The row stays in the list with its id; only the buttons return to idle.
        SetRunning(false);
        Box("Download of, " + url + " Cancelled.", this, mb::kIconInformation,
            "Download Cancelled");
    });
}

void frmDlManager::kwWB1_OnFileDLResponse(BrowserId, long, const std::string&, long status,
                                          const std::string&, bool& cancel) {
    FormGuard(kForm, "kwWB1_OnFileDLResponse", [&] {
        // When ServerErrorText has a text for the status, the response is cancelled whatever the
        // answer to the Yes/No box.
        if (std::optional<std::string> text = ServerErrorText(status)) {
            Box(*text, this, mb::kYesNo | mb::kIconQuestion);
            cancel = true;
        }
    });
}

}  // namespace vz
