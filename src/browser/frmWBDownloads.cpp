// The main window's answers to the download and header events of its browser control, and
// the two windows of the View menu that show them: the download manager and the header
// viewer.

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/modMain.h"
#include "downloads/DownloadHandlers.h"
#include "downloads/HeaderLog.h"
#include "downloads/frmDlManager.h"
#include "downloads/frmHeaderView.h"

namespace vz {

namespace {
// The form name handed to every FormGuard call in this file, paired with the name of the handler
// making the call.
constexpr const char* kForm = "frmWB";
}  // namespace

// Ties the control's download and protocol-handler signals to this window's handlers and keeps
// each connection in controlConnections_, the same list ConnectPageCommands adds to; the two View
// menu connections are not kept there.
void frmWB::ConnectDownloads() {
    auto& c = control_;
    auto& k = controlConnections_;
    k.push_back(c.FileDownload.connect(sigc::mem_fun(*this, &frmWB::pWB_FileDownload)));
    k.push_back(c.FileDownloadEx.connect(sigc::mem_fun(*this, &frmWB::pWB_FileDownloadEx)));
    k.push_back(
        c.OnFileDLEndDownload.connect(sigc::mem_fun(*this, &frmWB::pWB_OnFileDLEndDownload)));
    k.push_back(
        c.OnFileDLCancelDownload.connect(sigc::mem_fun(*this, &frmWB::pWB_OnFileDLCancelDownload)));
    k.push_back(
        c.OnFileDLDownloadError.connect(sigc::mem_fun(*this, &frmWB::pWB_OnFileDLDownloadError)));
    k.push_back(c.OnFileDLResponse.connect(sigc::mem_fun(*this, &frmWB::pWB_OnFileDLResponse)));
    k.push_back(c.ProtocolHandlerOnBeginTransaction.connect(
        sigc::mem_fun(*this, &frmWB::pWB_ProtocolHandlerOnBeginTransaction)));
    k.push_back(c.ProtocolHandlerOnResponse.connect(
        sigc::mem_fun(*this, &frmWB::pWB_ProtocolHandlerOnResponse)));
    // When items yields no menu item under the name, that menu command is simply left unconnected.
    if (Gtk::MenuItem* item = items["mnuDownloadManager"]) {
        item->signal_activate().connect([this] { mnuDownloadManager_Click(); });
    }
    if (Gtk::MenuItem* item = items["mnuViewHeaders"]) {
        item->signal_activate().connect([this] { mnuViewHeaders_Click(); });
    }
}

// ---- Downloads -----------------------------------------------------------------------

void frmWB::pWB_FileDownload(BrowserId, bool, bool& cancel) {
    // Only the cancel flag goes on, by reference, so DecideFileDownload alone decides whether the
    // engine continues; the browser id and the other flag are not used.
    FormGuard(kForm, "pWB_FileDownload", [&] { DecideFileDownload(cancel); });
}

// DecideFileDownloadEx gets this window as well as the arguments it may change; the browser id and
// the number are dropped.
void frmWB::pWB_FileDownloadEx(BrowserId, long, FileDownloadExArgs& args) {
    FormGuard(kForm, "pWB_FileDownloadEx", [&] { DecideFileDownloadEx(this, args); });
}

// The end is reported by URL alone; the browser id and number are not passed on.
void frmWB::pWB_OnFileDLEndDownload(BrowserId, long, const std::string& url) {
    FormGuard(kForm, "pWB_OnFileDLEndDownload", [&] { ReportDownloadEnd(this, url); });
}

// As with the end of a download, only the URL is reported; the trailing number the engine passes
// is ignored.
void frmWB::pWB_OnFileDLCancelDownload(BrowserId, long, const std::string& url, long) {
    FormGuard(kForm, "pWB_OnFileDLCancelDownload", [&] { ReportDownloadCancelled(this, url); });
}

void frmWB::pWB_OnFileDLDownloadError(BrowserId, long, const std::string& url,
                                      const std::string& error) {
    // Unlike the end and cancel reports, the error report is given no window, only the URL and the
    // error text.
    FormGuard(kForm, "pWB_OnFileDLDownloadError", [&] { ReportDownloadError(url, error); });
}

void frmWB::pWB_OnFileDLResponse(BrowserId, long, const std::string&, long status,
                                 const std::string&, bool& cancel) {
    // Only the HTTP status reaches JudgeDownloadResponse, which answers through cancel; the URL
    // and both header strings are ignored here.
    FormGuard(kForm, "pWB_OnFileDLResponse", [&] { JudgeDownloadResponse(this, status, cancel); });
}

void frmWB::mnuDownloadManager_Click() {
    FormGuard(kForm, "mnuDownloadManager_Click", [&] {
        // A null manager leaves the menu command doing nothing.
        if (frmDlManager* manager = DownloadManager()) {
            manager->ShowOwned(this);
        }
    });
}

// ---- Headers -------------------------------------------------------------------------

void frmWB::mnuViewHeaders_Click() {
    FormGuard(kForm, "mnuViewHeaders_Click", [&] {
        // The viewer is given both this window and the browser control it shows headers for.
        if (frmHeaderView* viewer = HeaderViewWindow()) {
            viewer->Open(this, control_);
        }
    });
}

// Reads AppForms().headerView directly instead of calling HeaderViewWindow(); an entry that
// arrives while the viewer is null or hidden is dropped, not kept for later.
void frmWB::LogToHeaderView(const std::string& entry) {
    frmHeaderView* viewer = AppForms().headerView;
    if (viewer && viewer->get_visible()) {
        viewer->AddHeaders(entry);
    }
}

void frmWB::pWB_ProtocolHandlerOnBeginTransaction(BrowserId id, const std::string& url,
                                                  const std::string& requestHeaders) {
    // The request headers, browser id and URL become a single entry before logging.
    FormGuard(kForm, "pWB_ProtocolHandlerOnBeginTransaction",
              [&] { LogToHeaderView(BeginTransactionEntry(id, url, requestHeaders)); });
}

void frmWB::pWB_ProtocolHandlerOnResponse(BrowserId id, const std::string& url,
                                          const std::string& responseHeaders,
                                          const std::string& redirectedUrl,
                                          const std::string& redirectHeaders) {
    // One entry holds the response headers together with any redirect target and its headers.
    FormGuard(kForm, "pWB_ProtocolHandlerOnResponse", [&] {
        LogToHeaderView(ResponseEntry(id, url, responseHeaders, redirectedUrl, redirectHeaders));
    });
}

}  // namespace vz
