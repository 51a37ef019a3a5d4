/*
 * Drives the main window, the download manager and the header viewer through fake browser controls
 * and checks what each window shows, starts or asks. The fixture points the options at a download
 * folder inside a temporary directory, registers every window in AppForms, and loads the main
 * window last. Tests then raise control events on the fakes and read the outcome from labels,
 * recorded control calls, and the dialog seams. The seams record each message box and save dialog
 * that would be shown and answer it from a queue. Seams are reset before each table case so that
 * the recorded boxes belong to that case alone.
 */
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FakeBrowserControl.h"
#include "ProgramState.h"
#include "UiTestSupport.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "downloads/frmHeaderView.h"
#include "options/frmOptions.h"
#include "winctl/InputBox.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::FakeBrowserControl;
using Texts = std::vector<std::string>;

// Binary mode keeps "\r\n" line ends intact, so the files' exact bytes can be compared. A file
// that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The main window, the download manager and the header viewer with fake controls; the
// options send downloads to a folder of the test's own.
class DownloadWindowsUi : public ::testing::Test {
  protected:
    // The seams are reset first so that answers queued or boxes recorded by an earlier test cannot
    // leak in. Each window is published in AppForms as soon as it exists, and the main window's
    // Form_Load runs only after all of them are registered.
    void SetUp() override {
        winctl::ResetDialogSeams();
        folder_ = outer_.Path() / "downloads";
        options_ = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options_->Form_Load();
        // This redirects downloads into folder_, which RaiseFileEvent and the expected paths in
        // the tests are built from.
        options_->Model().Find("txtDownloadDir", -1)->text = folder_.string();
        AppForms().options = options_.get();
        wb_ = std::make_unique<frmWB>(mainFake_, nullptr, state_.Dir().Path());
        AppForms().wb = wb_.get();
        manager_ = std::make_unique<frmDlManager>(managerFake_, nullptr, Paths().downloadList,
                                                  Paths().downloadLastRename);
        AppForms().dlManager = manager_.get();
        viewer_ = std::make_unique<frmHeaderView>();
        AppForms().headerView = viewer_.get();
        wb_->Form_Load();
    }
    // Answers still queued at the end are dropped before the windows go. The loop is then pumped
    // briefly after all windows are destroyed.
    void TearDown() override {
        winctl::ResetDialogSeams();
        // The main window first: its tear-down reaches the other windows.
        wb_.reset();
        viewer_.reset();
        manager_.reset();
        options_.reset();
        test::PumpFor(20);
    }

    std::vector<winctl::ShownMessageBox> Boxes() const { return winctl::ShownMessageBoxes(); }
    // An exact match against one recorded call string, for example "CancelDownload 5".
    bool Called(FakeBrowserControl& fake, const std::string& call) const {
        return std::find(fake.calls.begin(), fake.calls.end(), call) != fake.calls.end();
    }
    // The file event of a download the manager started, with the server's headers.
    FileDownloadExArgs RaiseFileEvent(long id, const std::string& fileName,
                                      const std::string& headers,
                                      const std::string& redirect = "") {
        // The extension comes from std::filesystem, so "my Mov.zip" gives ".zip". The path is only
        // the control's offer, and the manager may rewrite it; with renaming on, it becomes
        // ".../101_Mov.zip". The args are returned after the event so the caller sees what the
        // manager changed.
        FileDownloadExArgs args;
        args.url = "http://127.0.0.1/" + fileName;
        args.fileName = fileName;
        args.extension = fs::path(fileName).extension().string();
        args.responseHeaders = headers;
        args.redirectUrl = redirect;
        args.path = folder_.string() + "/" + fileName;  // what the control offers
        managerFake_.FileDownloadEx(0, id, args);
        return args;
    }
    // The index selects one of the manager's eight status labels, 0 to 7, in the order the design
    // and setup tables list them.
    std::string Label(int i) {
        return manager_->lblDlStatus[static_cast<std::size_t>(i)].get_text();
    }

    test::ScopedProgramState state_;
    test::TempDir outer_;
    fs::path folder_;
    // Both fakes are handed to the window constructors. They are fixture members, so they outlive
    // the windows, which TearDown destroys first.
    FakeBrowserControl mainFake_, managerFake_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmWB> wb_;
    std::unique_ptr<frmDlManager> manager_;
    std::unique_ptr<frmHeaderView> viewer_;
};

// The main window's answers to a page's download, by the options of the moment.
TEST_F(DownloadWindowsUi, MainWindowDecidesWhereAPageDownloadGoes) {
    // In each case the save dialog is answered from the queue only when asking is switched on. A
    // typed name without an extension gets the suggested one: "report" becomes "report.zip".
    OptionsModel& o = options_->Model();
    struct Case {
        const char* name;
        bool refuse, ask;
        std::optional<std::string> typed;
        bool cancel;
        std::string path;  // relative to the download folder
    } cases[] = {
        {"saved under the suggested name", false, false, {}, false, "my%20file.zip"},
        {"not allowed", true, false, {}, true, ""},
        {"asked, typed without extension", false, true, "report", false, "report.zip"},
        {"asked, cancelled", false, true, std::nullopt, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winctl::ResetDialogSeams();
        // The value written here is 1 only in the refusing case.
        o.Find("chkAllowFileDownload", -1)->value = c.refuse ? 1 : 0;
        o.SetOption("optDownloadFileName", c.ask ? 1 : 0, true);
        if (c.ask) {
            // std::nullopt stands for a cancelled save dialog, which ends with cancel set and an
            // empty path.
            winctl::QueueSaveFileDialogAnswer(c.typed);
        }
        // The flag goes in as the opposite of what is expected. If it is true on entry and must
        // come out false, or the reverse, the handler must really write it and cannot simply leave
        // it alone.
        bool older = !c.refuse;
        mainFake_.FileDownload(1, false, older);
        EXPECT_EQ(older, c.refuse);
        FileDownloadExArgs args;
        args.fileName = "my%20file.zip";
        args.extension = ".zip";
        args.sendProgress = true;
        // sendProgress is true on the way in, and every case expects it false afterwards.
        mainFake_.FileDownloadEx(1, 7, args);
        EXPECT_EQ(args.cancel, c.cancel);
        EXPECT_FALSE(args.sendProgress);
        // Without the dialog the suggested name is kept encoded ("my%20file.zip"). The dialog
        // itself is shown the decoded name, as checked below.
        EXPECT_EQ(args.path, c.path.empty() ? "" : folder_.string() + "/" + c.path);
        if (c.ask) {
            ASSERT_EQ(winctl::ShownSaveFileDialogs().size(), 1u);
            const auto& shown = winctl::ShownSaveFileDialogs()[0];
            EXPECT_EQ(shown.title, "Save File");
            EXPECT_EQ(shown.suggestedName, "my file.zip") << "decoded for the dialog";
            EXPECT_EQ(shown.defaultExtension, ".zip");
        } else {
            EXPECT_TRUE(winctl::ShownSaveFileDialogs().empty());
        }
        EXPECT_TRUE(Boxes().empty());
    }
}

// Each table case raises one event and expects either no box or exactly one box with the given
// text and raw flag value. The notice setting decides whether end and cancel show a box. The error
// box appears even with notices off.
TEST_F(DownloadWindowsUi, MainWindowMessageTexts) {
    const std::string url = "http://h.example/a.zip";
    struct Case {
        const char* name;
        bool notify;
        std::function<void()> raise;
        std::string text;  // "" = no box
        int flags;
    } cases[] = {
        {"end, no notice", false, [&] { mainFake_.OnFileDLEndDownload(1, 3, url); }, "", 0},
        {"end", true, [&] { mainFake_.OnFileDLEndDownload(1, 3, url); },
         "Download Finished >> " + url, 64},
        {"cancel", true, [&] { mainFake_.OnFileDLCancelDownload(1, 3, url, 0); },
         "Download Cancelled >> " + url, 64},
        {"error", false, [&] { mainFake_.OnFileDLDownloadError(1, 3, url, "Not Found"); },
         "Unable to download " + url + " due to errors.\r\nNot Found", 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winctl::ResetDialogSeams();
        options_->Model().Find("chkPromptDlComplete", -1)->value = c.notify ? 1 : 0;
        // An OK answer is queued for every case, including those that expect no box. The seam
        // reset at the start of the next case throws an unused answer away.
        winctl::QueueMessageBoxAnswer(mb::kIdOk);
        c.raise();
        if (c.text.empty()) {
            EXPECT_TRUE(Boxes().empty());
        } else {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, c.text);
            EXPECT_EQ(Boxes()[0].flags, c.flags);
        }
    }
    // Statuses 200 and 302 pass silently. Statuses 301 and 404 set cancel and show exactly one
    // box, whose text ends with the status description.
    for (long status : {200L, 302L, 301L, 404L}) {
        SCOPED_TRACE(status);
        winctl::ResetDialogSeams();
        // A No answer is queued for the error statuses' box. For the passing statuses it is never
        // used.
        winctl::QueueMessageBoxAnswer(mb::kIdNo);
        bool cancel = false;
        mainFake_.OnFileDLResponse(1, 3, url, status, "", cancel);
        const bool error = status == 301 || status == 404;
        EXPECT_EQ(cancel, error);
        ASSERT_EQ(Boxes().size(), error ? 1u : 0u);
        if (error) {
            EXPECT_EQ(Boxes()[0].flags, 36);
            EXPECT_EQ(Boxes()[0].text,
                      std::string("OnFileDLResponse - Server error. CODE: ") +
                          (status == 301 ? " - Moved Permanently" : " - Not Found"));
        }
    }
}

// The manager opens from the View menu and is loaded on first show, and Close (button 3) only
// hides it. Opening the header viewer switches the main control's header events on.
TEST_F(DownloadWindowsUi, ViewMenuOpensBothWindows) {
    wb_->items["mnuDownloadManager"]->activate();
    EXPECT_TRUE(manager_->get_visible());
    EXPECT_TRUE(manager_->Loaded());
    EXPECT_EQ(manager_->get_title(), "Download Manager");
    manager_->CmdDl_Click(3);
    EXPECT_FALSE(manager_->get_visible()) << "Close hides it";

    wb_->items["mnuViewHeaders"]->activate();
    EXPECT_TRUE(viewer_->get_visible());
    EXPECT_TRUE(mainFake_.headerEvents);
    EXPECT_EQ(viewer_->get_title(), "Request and Response Headers");
    // The call record is cleared so that the check below sees only what the second menu activation
    // does.
    mainFake_.Clear();
    wb_->items["mnuViewHeaders"]->activate();
    EXPECT_FALSE(Called(mainFake_, "EnableHeaderEvents 1")) << "an open viewer is only raised";
}

TEST_F(DownloadWindowsUi, HeaderViewerLogsOnlyWhileOpen) {
    // This transaction happens before the viewer is open, so it must not appear in the log.
    mainFake_.ProtocolHandlerOnBeginTransaction(1, "http://h/", "Accept: */*\r\n");
    wb_->mnuViewHeaders_Click();
    EXPECT_EQ(viewer_->LogText(), "") << "headers from before the opening are not shown";
    bool cancel = false;
    mainFake_.BeforeNavigate2(1, "http://h/", true, cancel);
    ASSERT_FALSE(cancel);
    mainFake_.ProtocolHandlerOnBeginTransaction(1, "http://h/", "Accept: */*\r\n");
    mainFake_.ProtocolHandlerOnResponse(1, "http://h/", "Content-Type: text/html\r\n", "", "");
    mainFake_.DocumentComplete(1, "http://h/", false);  // a frame: nothing
    mainFake_.DocumentComplete(1, "http://h/", true);
    bool refused = false;
    // A file address is refused by BeforeNavigate2 and is left out of the log below.
    mainFake_.BeforeNavigate2(1, "file:///etc/passwd", true, refused);
    ASSERT_TRUE(refused);
    // The log records one block per event, with "\r\n" line ends. A DocumentComplete for a frame
    // (false) adds nothing, and only the top-level one adds a line.
    EXPECT_EQ(viewer_->LogText(),
              "BeforeNavigate2<<<URL>>> http://h/\r\n"
              "ProtocolHandlerOnBeginTransaction<<<wbUID>>> 1\r\n<<<URL>>>http://h/\r\n"
              "RequestHeaders>>>\r\nAccept: */*\r\n\r\n"
              "ProtocolHandlerOnResponse<<<wbUID>>> 1\r\n<<<URL>>>http://h/\r\n"
              "<<<RedirectedURL>>> \r\n<<<RedirectHeaders>>>\r\n<<<ResponseHeaders>>>\r\n"
              "Content-Type: text/html\r\n\r\n"
              "DocumentComplete<<<URL>>> http://h/\r\n")
        << "a refused address is not logged as a navigation";

    // Closing hides the viewer, switches header events off and clears the log. An event raised
    // while it is hidden is not kept for the next opening.
    viewer_->cmdClose.clicked();
    EXPECT_FALSE(viewer_->get_visible());
    EXPECT_FALSE(mainFake_.headerEvents);
    EXPECT_EQ(viewer_->LogText(), "");
    mainFake_.ProtocolHandlerOnBeginTransaction(1, "http://h/", "");
    wb_->mnuViewHeaders_Click();
    EXPECT_EQ(viewer_->LogText(), "") << "reopened empty; nothing kept while hidden";
    EXPECT_TRUE(mainFake_.headerEvents);
}

// One download through the manager's buttons and its control's events, as the window
// shows it.
TEST_F(DownloadWindowsUi, ManagerShowsADownloadFromStartToEnd) {
    // Before any download, only Start (button 0) is enabled, and the labels show their design
    // texts. Rename numbering starts at 100 with the text "_Mov".
    manager_->ShowOwned(wb_.get());
    EXPECT_TRUE(manager_->CmdDl[0].get_sensitive());
    EXPECT_FALSE(manager_->CmdDl[1].get_sensitive());
    const Texts design = {"Download URL List:", "...",          "of ... Bytes",    "...",
                          "Transfer rate:",     "Resuming: No", "Redirecting: No", "..."};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Label(i), design[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(manager_->chkResume.get_tooltip_text(), "Not all servers support this option!");
    EXPECT_EQ(manager_->txtFileRenameStartNum.get_text(), "100");
    EXPECT_EQ(manager_->txtFileRenameStartText.get_text(), "_Mov");

    // An empty list asks; no answer starts nothing.
    winctl::QueueInputBoxAnswer(std::nullopt);
    manager_->CmdDl_Click(0);
    EXPECT_EQ(manager_->ListCount(), 0);
    EXPECT_TRUE(managerFake_.calls.empty());

    const std::string url = "http://127.0.0.1:8080/dir/my%20Mov.zip";
    winctl::QueueInputBoxAnswer(url);
    // The fake hands out id 5 for the next StartDownload. The list keeps it as item data, and
    // every later event for this download carries it.
    managerFake_.nextDownloadId = 5;
    manager_->CmdDl_Click(0);
    ASSERT_EQ(manager_->ListCount(), 1);
    EXPECT_EQ(manager_->ItemData(0), 5);
    // The control is given the folder with a trailing slash. The "Saving to" text shows the name
    // decoded from the address: "my%20Mov.zip" becomes "my Mov.zip".
    EXPECT_EQ(managerFake_.LastCall(), "StartDownload " + url + " " + folder_.string() + "/");
    EXPECT_EQ(manager_->txtUrl.get_text(), "Downloading: " + url);
    EXPECT_EQ(manager_->txtSave.get_text(), "Saving to: " + folder_.string() + "/my Mov.zip");
    const Texts setup = {"Download URL List:",     "Setting up download", "of ... Bytes",    "",
                         "Transfer rate: 00 KB/s", "Resuming: No",        "Redirecting: No", "%"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Label(i), setup[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(manager_->CmdDl[0].get_sensitive());
    EXPECT_TRUE(manager_->CmdDl[1].get_sensitive());

    bool cancel = true;
    managerFake_.OnFileDLBeginningTransaction(0, 5, url, "", cancel);
    EXPECT_EQ(Label(1), "Sending Request ...");
    // With renaming on, the file event names the file from the start number plus one and the
    // rename text: 100 gives "101_Mov.zip". The number box then advances to 101.
    manager_->chkRenameFiles.set_active(true);
    FileDownloadExArgs args = RaiseFileEvent(5, "my Mov.zip", "Content-Length: 400\r\n",
                                             "http://127.0.0.1:8080/real.zip");
    EXPECT_EQ(Label(1), "Starting download:");
    // The expected text has two spaces after "of"; the comparison is exact.
    EXPECT_EQ(Label(2), "of  400 Bytes");
    EXPECT_EQ(Label(6), "Redirecting: Yes");
    EXPECT_EQ(args.path, folder_.string() + "/101_Mov.zip");
    EXPECT_FALSE(args.cancel);
    EXPECT_EQ(manager_->txtFileRenameStartNum.get_text(), "101");
    EXPECT_EQ(manager_->txtSave.get_text(), "Saving to: " + args.path);

    // 100 of 400 bytes gives "25%" and a bar fraction of 0.25.
    managerFake_.OnFileDLProgress(0, 5, url, 100, 400, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(Label(3), "100");
    EXPECT_EQ(Label(7), "25%");
    EXPECT_DOUBLE_EQ(manager_->progressBar.get_fraction(), 0.25);

    // The end of the download removes its entry, re-enables Start, disables Stop and stops the
    // timer, all without a box.
    managerFake_.OnFileDLEndDownload(0, 5, url);
    EXPECT_EQ(Label(1), "Downloaded");
    EXPECT_EQ(manager_->get_title(), "...");
    EXPECT_EQ(manager_->ListCount(), 0);
    EXPECT_TRUE(manager_->CmdDl[0].get_sensitive());
    EXPECT_FALSE(manager_->CmdDl[1].get_sensitive());
    EXPECT_FALSE(manager_->TimerEnabled());
    EXPECT_TRUE(Boxes().empty());
}

// Without an announced length the size comes with the progress; with none at all no
// percentage is shown.
TEST_F(DownloadWindowsUi, ManagerSizeFromProgressWhenTheHeadersHaveNone) {
    // The headers carry no Content-Length, so the size label keeps "...". A progress with a
    // maximum of 0 shows the byte count but a bare "%". Then 30 of 40 bytes gives "75%".
    manager_->Form_Load();
    ASSERT_TRUE(manager_->AddUrlFromPage(wb_.get(), "http://h.example/x.zip"));
    manager_->CmdDl_Click(0);
    const long id = manager_->ItemData(0);
    FileDownloadExArgs args = RaiseFileEvent(id, "x.zip", "Content-Type: application/zip\r\n");
    EXPECT_EQ(args.path, folder_.string() + "/x.zip");
    EXPECT_EQ(Label(2), "of ... Bytes");
    bool cancel = false;
    managerFake_.OnFileDLProgress(0, id, "", 10, 0, cancel);
    EXPECT_EQ(Label(3), "10");
    EXPECT_EQ(Label(7), "%");
    managerFake_.OnFileDLProgress(0, id, "", 30, 40, cancel);
    EXPECT_EQ(Label(7), "75%");
}

// Covers duplicate and refused addresses, deleting without a selection and with No then Yes,
// stopping with confirmation, and deleting a running download.
TEST_F(DownloadWindowsUi, ManagerQuestionsAndTheirAnswers) {
    manager_->Form_Load();
    const std::string a = "http://h.example/a.zip";
    const std::string b = "http://h.example/b.zip";
    ASSERT_TRUE(manager_->AddUrlFromPage(wb_.get(), a));
    ASSERT_TRUE(manager_->AddUrlFromPage(wb_.get(), b));

    // The same address again, in other letters, and an address the kiosk refuses.
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    // Each of the two refused additions shows a box, so two OK answers are queued.
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    // The duplicate test ignores letter case: the upper-case form of a is refused.
    EXPECT_FALSE(manager_->AddUrlFromPage(wb_.get(), "HTTP://H.EXAMPLE/A.ZIP"));
    EXPECT_FALSE(manager_->AddUrlFromPage(wb_.get(), "file:///etc/passwd"));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "HTTP://H.EXAMPLE/A.ZIP already exists in the download manager.");
    EXPECT_EQ(Boxes()[0].flags, 0);
    EXPECT_NE(Boxes()[1].text.find("file:///etc/passwd"), std::string::npos);
    EXPECT_EQ(manager_->ListCount(), 2);

    // Delete without a selection, then a link that is not downloading.
    winctl::ResetDialogSeams();
    // Index -1 means no selection and gives the "select an item" box. The delete at index 1 is
    // answered No, then Yes, so b is removed and the list keeps only a.
    manager_->SetListIndex(-1);
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    manager_->CmdDl_Click(2);
    manager_->SetListIndex(1);
    winctl::QueueMessageBoxAnswer(mb::kIdNo);
    manager_->CmdDl_Click(2);
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    manager_->CmdDl_Click(2);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].text, "Please select an item from the list first.");
    EXPECT_EQ(Boxes()[0].flags, 0);
    EXPECT_EQ(Boxes()[1].text, "Delete download link from list?");
    EXPECT_EQ(Boxes()[1].flags, 36);
    EXPECT_EQ(manager_->ListItems(), Texts{a});

    // Stop with its question: No leaves the download, Yes cancels it, and every later
    // event of it reports cancel to the control.
    winctl::ResetDialogSeams();
    manager_->chkConfirmStop.set_active(true);
    // Start takes list item 0, which is a, and stores a new id above 0.
    manager_->CmdDl_Click(0);
    const long id = manager_->ItemData(0);
    ASSERT_GT(id, 0);
    winctl::QueueMessageBoxAnswer(mb::kIdNo);
    manager_->CmdDl_Click(1);
    EXPECT_FALSE(Called(managerFake_, "CancelDownload " + std::to_string(id)));
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    manager_->CmdDl_Click(1);
    EXPECT_EQ(manager_->get_title(), "Attempting to stop download ...");
    EXPECT_TRUE(Called(managerFake_, "CancelDownload " + std::to_string(id)));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "Proceed to stop download of " + a);
    EXPECT_EQ(Boxes()[0].flags, 36);
    bool cancel = false;
    // Once a stop has been confirmed, a progress event for that id answers cancel to the control.
    managerFake_.OnFileDLProgress(0, id, a, 1, 10, cancel);
    EXPECT_TRUE(cancel);
    // The cancel event shows an information box, which this OK answers. Afterwards Start is
    // enabled again and Stop disabled.
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    managerFake_.OnFileDLCancelDownload(0, id, a, 0);
    EXPECT_EQ(manager_->get_title(), "Download Cancelled");
    EXPECT_EQ(Boxes().back().text, "Download of, " + a + " Cancelled.");
    EXPECT_EQ(Boxes().back().flags, 64);
    EXPECT_EQ(Boxes().back().title, "Download Cancelled");
    EXPECT_TRUE(manager_->CmdDl[0].get_sensitive());
    EXPECT_FALSE(manager_->CmdDl[1].get_sensitive());

    // Delete of a running download: No keeps it, Yes cancels and removes it.
    winctl::ResetDialogSeams();
    // A second start of the same entry gets a new id. Deleting it while it runs asks first: No
    // keeps it, and Yes cancels it and empties the list.
    manager_->CmdDl_Click(0);
    const long second = manager_->ItemData(0);
    winctl::QueueMessageBoxAnswer(mb::kIdNo);
    manager_->CmdDl_Click(2);
    EXPECT_EQ(manager_->ListCount(), 1);
    EXPECT_FALSE(Called(managerFake_, "CancelDownload " + std::to_string(second)));
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    manager_->CmdDl_Click(2);
    EXPECT_EQ(manager_->ListCount(), 0);
    EXPECT_TRUE(Called(managerFake_, "CancelDownload " + std::to_string(second)));
    EXPECT_EQ(Boxes()[0].text, "Cancel download of this item and remove from list?");
    EXPECT_TRUE(manager_->CmdDl[0].get_sensitive());
}

// A download error asks: Yes takes the entry off the list, No tries it again a quarter
// second later.
TEST_F(DownloadWindowsUi, ManagerDownloadErrorRemovesOrRetries) {
    // A No answer to the error box arms the manager's timer. The test then pumps until the timer
    // switches itself off, by which time the download has been started again under a new id.
    // Clearing the fake first makes LastCall that restart.
    manager_->Form_Load();
    const std::string url = "http://h.example/a.zip";
    ASSERT_TRUE(manager_->AddUrlFromPage(wb_.get(), url));
    manager_->CmdDl_Click(0);
    const long id = manager_->ItemData(0);
    winctl::QueueMessageBoxAnswer(mb::kIdNo);
    managerFake_.OnFileDLDownloadError(0, id, url, "Connection refused");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Unable to download " + url +
                                   " Cause: Connection refused Click Yes to remove from list or "
                                   "No to try again");
    EXPECT_EQ(Boxes()[0].flags, 20);
    EXPECT_TRUE(manager_->TimerEnabled());
    managerFake_.Clear();
    ASSERT_TRUE(test::PumpUntil([&] { return !manager_->TimerEnabled(); }));
    EXPECT_EQ(managerFake_.LastCall(), "StartDownload " + url + " " + folder_.string() + "/");
    const long retry = manager_->ItemData(0);
    EXPECT_NE(retry, id);
    // Yes to the second error removes the entry and leaves the timer off.
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    managerFake_.OnFileDLDownloadError(0, retry, url, "Connection refused");
    EXPECT_EQ(manager_->ListCount(), 0);
    EXPECT_FALSE(manager_->TimerEnabled());
}

// The list and the renaming state: read at load, written at unload, and an emptied list
// keeps the file it came from.
TEST_F(DownloadWindowsUi, ListFilesRoundTrip) {
    // The blank line in the list file is skipped on load. The rename file's first two fields
    // become the number and the text, and the third field is not written back: "7|_x|y" loads as 7
    // and "_x", and is saved as "12|_x\r\n".
    WriteTextFile(Paths().downloadList, "http://h/1.zip\r\n\r\nhttp://h/2.zip", false, true);
    WriteTextFile(Paths().downloadLastRename, "7|_x|y", false, true);
    manager_->Form_Load();
    EXPECT_EQ(manager_->ListItems(), (Texts{"http://h/1.zip", "http://h/2.zip"}));
    EXPECT_EQ(manager_->txtFileRenameStartNum.get_text(), "7");
    EXPECT_EQ(manager_->txtFileRenameStartText.get_text(), "_x");
    manager_->AddListItem("http://h/3.zip");
    manager_->txtFileRenameStartNum.set_text("12");
    manager_->Form_Unload();
    EXPECT_EQ(ReadFile(Paths().downloadList),
              "http://h/1.zip\r\nhttp://h/2.zip\r\nhttp://h/3.zip\r\n");
    EXPECT_EQ(ReadFile(Paths().downloadLastRename), "12|_x\r\n");

    // The next run empties the list and clears the text: both files stay as they were.
    frmDlManager next(managerFake_, nullptr, Paths().downloadList, Paths().downloadLastRename);
    next.Form_Load();
    while (next.ListCount() > 0) {
        next.RemoveListItem(0);
    }
    next.txtFileRenameStartText.set_text("");
    next.Form_Unload();
    EXPECT_EQ(ReadFile(Paths().downloadList),
              "http://h/1.zip\r\nhttp://h/2.zip\r\nhttp://h/3.zip\r\n");
    EXPECT_EQ(ReadFile(Paths().downloadLastRename), "12|_x\r\n");

    // A window that was never loaded writes nothing at all.
    DeleteFile(Paths().downloadLastRename);
    frmDlManager unused(managerFake_, nullptr, Paths().downloadList, Paths().downloadLastRename);
    unused.Form_Unload();
    EXPECT_FALSE(FileExists(Paths().downloadLastRename));
}

// The program ends through the main window's tear-down (also on SIGTERM): the manager's
// files are written there, and the header events are switched off.
TEST_F(DownloadWindowsUi, MainWindowTearDownSavesTheManager) {
    // Form_Unload of the main window writes the manager's list and the default rename state
    // "100|_Mov". It also switches header events off, although the viewer was open.
    wb_->mnuDownloadManager_Click();
    manager_->AddListItem("http://h/kept.zip");
    wb_->mnuViewHeaders_Click();
    wb_->Form_Unload();
    EXPECT_EQ(ReadFile(Paths().downloadList), "http://h/kept.zip\r\n");
    EXPECT_EQ(ReadFile(Paths().downloadLastRename), "100|_Mov\r\n");
    EXPECT_FALSE(mainFake_.headerEvents);
}

}  // namespace
}  // namespace vz
