#pragma once

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <array>
#include <string>
#include <vector>

#include "browser/control/BrowserControl.h"
#include "downloads/DownloadRules.h"

namespace vz {

// "Download Manager": a list of addresses fetched one at a time through a browser control
// of its own, with size, progress, transfer rate and optional numbered file names. The
// list and the renaming counter are read when the window is first loaded and written when
// the program ends. Closing only hides it.
class frmDlManager : public Gtk::Window {
  public:
    // control is the window's own browser control; controlWidget shows it (kept hidden;
    // none in window tests). listPath and renamePath are "dldata.txt" and
    // "dllastrename.txt".
    frmDlManager(BrowserControl& control, Gtk::Widget* controlWidget, std::string listPath,
                 std::string renamePath);
    ~frmDlManager() override;

    // Loads the window once: its files, the progress bar, the control's events.
    void Form_Load();
    // Tear-down: the list and the renaming state are written (only what was loaded).
    void Form_Unload();
    bool Loaded() const { return loaded_; }

    // The View menu's command: loaded if need be, shown above owner, given the focus.
    void ShowOwned(Gtk::Window* owner);

    // The four buttons: 0 Download, 1 Stop, 2 Delete, 3 Close.
    void CmdDl_Click(int index);
    void tmrDL_Timer();
    // The close box and Close: the window is hidden, the main window gets the focus.
    void Form_QueryUnload();

    // Resets the display for a new download of url into path.
    void SetupDownload(const std::string& url, const std::string& path);

    // An address a page offers ("Add to Download Manager"): refused ones are not added and
    // the visitor is told why; one already in the list (ignoring case) is reported.
    // True when it was added.
    bool AddUrlFromPage(Gtk::Window* owner, const std::string& url);

    // ---- Events of the window's own control ----------------------------------------
    void kwWB1_FileDownloadEx(BrowserId id, long downloadId, FileDownloadExArgs& args);
    void kwWB1_OnFileDLBeginningTransaction(BrowserId id, long downloadId, const std::string& url,
                                            const std::string& requestHeaders, bool& cancel);
    void kwWB1_OnFileDLProgress(BrowserId id, long downloadId, const std::string& url,
                                long long received, long long expected, bool& cancel);
    void kwWB1_OnFileDLEndDownload(BrowserId id, long downloadId, const std::string& url);
    void kwWB1_OnFileDLDownloadError(BrowserId id, long downloadId, const std::string& url,
                                     const std::string& cause);
    void kwWB1_OnFileDLCancelDownload(BrowserId id, long downloadId, const std::string& url,
                                      long code);
    void kwWB1_OnFileDLResponse(BrowserId id, long downloadId, const std::string& url, long status,
                                const std::string& headers, bool& cancel);

    // ---- The download list (lisDlUrls) ----------------------------------------------
    int ListCount() const;
    std::string ListItem(int index) const;
    long ItemData(int index) const;
    std::vector<std::string> ListItems() const;
    // -1 when no entry is selected.
    int ListIndex() const;
    void SetListIndex(int index);
    void AddListItem(const std::string& url);
    void RemoveListItem(int index);
    // The end of a visitor's session: every transfer of the list stops and the list is
    // emptied, in the window and in its file (a file that could not be read is kept).
    void ClearForNextVisitor();

    // Whether the timer of the next start is running.
    bool TimerEnabled() const { return tmrDL_.connected(); }

    Gtk::TreeView lisDlUrls;
    std::array<Gtk::Button, 4> CmdDl;
    Gtk::CheckButton chkRenameFiles{"Rename downloaded files using below format:"};
    Gtk::Entry txtFileRenameStartNum;
    Gtk::Entry txtFileRenameStartText;
    Gtk::CheckButton chkResume{"Attempt to resume broken downloads"};
    Gtk::CheckButton chkConfirmStop{"Ask before stopping a download"};
    Gtk::CheckButton chkContinue{"Download all URLs"};
    Gtk::Entry txtUrl;
    Gtk::Entry txtSave;
    std::array<Gtk::Label, 8> lblDlStatus;
    Gtk::ProgressBar progressBar;

  private:
    class Columns : public Gtk::TreeModelColumnRecord {
      public:
        Columns() {
            add(url);
            add(itemData);
        }
        Gtk::TreeModelColumn<Glib::ustring> url;
        Gtk::TreeModelColumn<long> itemData;
    };

    void BuildLayout();
    void ConnectControl();
    void LoadFiles();
    void SetRunning(bool running);
    void EnableTimer();
    void EndOf(long downloadId);
    int Box(const std::string& text, Gtk::Window* owner, int flags, const std::string& title = "");
    Gtk::TreeModel::iterator Row(int index) const;
    // The main window's navigation check for an address the window is to fetch.
    std::string Refusal(const std::string& url) const;

    BrowserControl& control_;
    Gtk::Widget* controlWidget_;
    std::string listPath_;
    std::string renamePath_;
    bool loaded_ = false;
    // The list file exists but could not be read: it is never overwritten.
    bool listFileUnreadable_ = false;
    std::vector<sigc::connection> connections_;
    sigc::connection tmrDL_;

    Columns columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::ScrolledWindow listScroller_;

    // Window state of the running download.
    std::string downloadFolder_;
    double totalBytes_ = 0;
    TransferMeter meter_;
    long percent_ = 0;
    bool stopRequested_ = false;
};

}  // namespace vz
