/*
 * Drives the kiosk's windows (main browser, popup, download manager, header viewer and options)
 * with real controls against a local test server. The tests check where downloaded files land,
 * which dialogs and message boxes appear, and what the manager's list and labels show. SetUp
 * registers each window in AppForms, points the options' download folder at downloads inside an
 * outer temp folder, and connects Count to each control so ended_ rises on every finish, cancel or
 * error. Dialogs go through winctl seams: tests queue answers before acting, read back what was
 * shown and reset the seams between cases. TearDown destroys the main window first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ProgramState.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "downloads/frmHeaderView.h"
#include "kiosk/Timers.h"
#include "options/frmOptions.h"
#include "popups/frmPopup.h"
#include "winctl/InputBox.h"
#include "winctl/MessageBox.h"
#include "winctl/SaveFileDialog.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Binary read; a missing file gives an empty string, so an absent file and an empty one compare
// alike.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Names FilesIn(const fs::path& folder) {
    Names names;
    std::error_code ec;
    // With an error_code, a folder that does not exist, as after remove_all at the start of a
    // case, lists as empty instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TestServer::Response File(const std::string& disposition, const std::string& body,
                          int status = 200) {
    TestServer::Response r;
    r.status = status;
    r.contentType = "application/octet-stream";
    r.body = body;
    // An empty disposition sends no Content-Disposition, so the name comes from the address, as
    // Mov.zip does for /files/Mov.zip.
    if (!disposition.empty()) {
        r.headers.push_back({"Content-Disposition", disposition});
    }
    return r;
}

std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Byte i is i*7+3 truncated to char, so byte 0 is 3 and byte 1 is 10, and each size always
        // gives the same content.
        body[i] = static_cast<char>(i * 7 + 3);
    }
    return body;
}

// The kiosk's windows with real browser controls, the options pointing at a download
// folder of their own inside an outer folder, so that a file written outside the download
// folder shows.
class DownloadWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        winctl::ResetDialogSeams();
        // The saved start address makes the main window open /start, which SetUp waits for at its
        // end.
        Settings().SaveRunSetting(kSettingsKey, "URL_DEFALT", server_.Url("/start"));
        server_.Page("/start", "<html><head><title>Start</title></head><body>s</body></html>");
        server_.Serve("/files/Mov.zip", File("", Body(200000)));
        server_.Serve("/files/a.zip", File("", Body(1000)));
        server_.Serve("/files/b.zip", File("", Body(2000)));
        server_.Serve("/files/c.zip", File("", Body(3000)));
        server_.Handle("/chunked", [](const std::string&, SoupServerMessage* msg) {
            soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg),
                                              SOUP_ENCODING_CHUNKED);
            // The body is sent in chunks and ended once the server has taken it.
            g_idle_add(
                [](gpointer data) {
                    auto* m = static_cast<SoupServerMessage*>(data);
                    soup_message_body_complete(soup_server_message_get_response_body(m));
                    soup_server_message_unpause(m);
                    g_object_unref(m);
                    return G_SOURCE_REMOVE;
                },
                g_object_ref(msg));
            return File("attachment; filename=\"chunked.bin\"", Body(50000));
        });
        server_.Redirect("/go", "/files/Mov.zip");
        // The same target as /go, sent with status 301.
        server_.Redirect("/moved", "/files/Mov.zip", 301);
        server_.Serve("/missing", File("attachment; filename=\"gone.zip\"", "gone", 404));
        server_.Serve("/broken", File("attachment; filename=\"err.zip\"", "err", 500));
        // A 301 carrying no new address, so there is nowhere to follow.
        server_.Serve("/bare301", File("attachment; filename=\"bare.zip\"", "x", 301));
        server_.Serve("/evil", File("attachment; filename=\"../../evil.sh\"", "#!/bin/sh\n"));
        server_.Serve("/bashrc", File("attachment; filename=\"../../.bashrc\"", "rc"));
        // A filename* value with a percent-encoded slash; the engine keeps only b.zip.
        server_.Serve("/slash", File("attachment; filename*=UTF-8''a%2Fb.zip", "ab"));
        // Percent-encoded control characters in the name, expected on disk as x_y_z_.zip.
        server_.Serve("/control", File("attachment; filename*=UTF-8''x%01y%0Az%09.zip", "cc"));
        server_.Serve("/long",
                      File("attachment; filename=\"" + std::string(300, 'L') + ".zip\"", "ll"));
        server_.Handle("/slow", [](const std::string&, SoupServerMessage* msg) {
            // A body that starts and then stalls: chunked, without a length or an end.
            soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg),
                                              SOUP_ENCODING_CHUNKED);
            return File("attachment; filename=\"slow.zip\"", Body(64 * 1024));
        });
        server_.Page("/popup-link",
                     "<html><body><a id=l href='/files/Mov.zip'>get</a><script>"
                     "setTimeout(() => document.getElementById('l').click(), 50);"
                     "</script></body></html>");

        // The download folder sits inside outer_, so a file written beside it shows up in outer_'s
        // listing.
        folder_ = outer_ / "downloads";
        options_ = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options_->Form_Load();
        // The windows take the download folder from this text field of the options model.
        options_->Model().Find("txtDownloadDir", -1)->text = folder_.string();
        AppForms().options = options_.get();

        // Each window wraps its own control's widget; the AppForms pointers let the windows reach
        // each other.
        popup_ = std::make_unique<frmPopup>(popupControl_, Glib::wrap(popupControl_.Widget()));
        popup_->Form_Load();
        AppForms().popup = popup_.get();
        wb_ = std::make_unique<frmWB>(mainControl_, Glib::wrap(mainControl_.Widget()),
                                      state_.Dir().Path());
        AppForms().wb = wb_.get();
        manager_ =
            std::make_unique<frmDlManager>(managerControl_, Glib::wrap(managerControl_.Widget()),
                                           Paths().downloadList, Paths().downloadLastRename);
        AppForms().dlManager = manager_.get();
        viewer_ = std::make_unique<frmHeaderView>();
        AppForms().headerView = viewer_.get();
        // The main window loads only after all the others are registered in AppForms.
        wb_->Form_Load();
        wb_->show();
        for (kwWB* c : {&mainControl_, &popupControl_, &managerControl_}) {
            Count(*c);
        }
        ASSERT_TRUE(WaitFor([&] { return mainControl_.LocationURL(1) == server_.Url("/start"); }));
    }

    void TearDown() override {
        winctl::ResetDialogSeams();
        // The main window first: its tear-down reaches the other windows.
        wb_.reset();
        viewer_.reset();
        manager_.reset();
        popup_.reset();
        options_.reset();
    }

    // Counts the ends of downloads (finished, cancelled or failed) of a control.
    void Count(kwWB& c) {
        c.OnFileDLEndDownload.connect([this](BrowserId, long, const std::string&) { ++ended_; });
        c.OnFileDLCancelDownload.connect(
            [this](BrowserId, long, const std::string&, long) { ++ended_; });
        c.OnFileDLDownloadError.connect(
            [this](BrowserId, long, const std::string&, const std::string&) { ++ended_; });
    }

    void SetOption(const char* name, int index, int value) {
        OptionsModel& m = options_->Model();
        // The file-name choice is a set of option buttons, so index picks the button and value
        // turns it on; other options take the value directly.
        if (std::string(name) == "optDownloadFileName") {
            m.SetOption(name, index, value != 0);
        } else {
            m.Find(name, index)->value = value;
        }
    }

    // Navigates the main window's browser and waits for the page that ends up loaded.
    bool NavigateMainAndWait(const std::string& url, const std::string& landing) {
        // complete stays true once set, so a later DocumentComplete for another page or a subframe
        // cannot clear it.
        bool complete = false;
        sigc::connection c = mainControl_.DocumentComplete.connect(
            [&](BrowserId, const std::string& done, bool top) {
                complete = complete || (top && done == landing);
            });
        mainControl_.Navigate(1, url);
        const bool ok = WaitFor([&] { return complete; });
        // Lets events after the load reach the header viewer before the connection is dropped.
        Pump(200);
        c.disconnect();
        return ok;
    }

    Names Boxes() const {
        Names texts;
        for (const auto& b : winctl::ShownMessageBoxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }

    // Every file in the download folder: readable, not executable by anyone.
    void ExpectNoExecuteBits() {
        // lstat does not follow a symlink, so a link fails the regular-file check instead of
        // passing as its target.
        for (const std::string& name : FilesIn(folder_)) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder_ / name).c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
            // Set-user-ID and set-group-ID count too, not only the three execute bits.
            EXPECT_EQ(st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID), 0u) << name;
        }
    }

    ScopedProgramState state_;
    TempDir outer_;
    fs::path folder_;
    TestServer server_;
    // Declared after server_, so the controls are destroyed before the server.
    kwWB mainControl_, popupControl_, managerControl_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmPopup> popup_;
    std::unique_ptr<frmWB> wb_;
    std::unique_ptr<frmDlManager> manager_;
    std::unique_ptr<frmHeaderView> viewer_;
    int ended_ = 0;
};

// A page leads to a file: the main window's handlers decide, the file lands in the
// download folder (or nowhere), and nothing is ever written outside it.
TEST_F(DownloadWindows, PageDownloadsLandOnlyInTheDownloadFolder) {
    // Each case sets the two options, queues dialog answers, navigates the main browser and
    // compares the folder, the message boxes and the save dialog with what it expects.
    struct Case {
        const char* name;
        const char* path;
        bool refuse = false;  // "Do not allow file download"
        bool ask = false;     // "Ask for file name before saving"
        std::optional<std::string> typed;
        int answer = 0;  // to the one box expected
        Names files;
        std::string content;
        Names boxes;
    };
    // The start of the box the main window shows for a failed status; the cases append the reason,
    // as in " - Not Found".
    const std::string serverError = "OnFileDLResponse - Server error. CODE: ";
    // In "name asked" the typed ../mine is saved as _mine.zip inside the download folder; a
    // cancelled dialog leaves no file.
    const Case cases[] = {
        {"zip with a length", "/files/Mov.zip", false, false, {}, 0, {"Mov.zip"}, Body(200000), {}},
        {"chunked, no length", "/chunked", false, false, {}, 0, {"chunked.bin"}, Body(50000), {}},
        {"redirect to the file", "/go", false, false, {}, 0, {"Mov.zip"}, Body(200000), {}},
        {"301 to the file", "/moved", false, false, {}, 0, {"Mov.zip"}, Body(200000), {}},
        {"301 without a new place",
         "/bare301",
         false,
         false,
         {},
         mb::kIdNo,
         {},
         "",
         {serverError + " - Moved Permanently"}},
        {"404", "/missing", false, false, {}, mb::kIdYes, {}, "", {serverError + " - Not Found"}},
        {"500", "/broken", false, false, {}, mb::kIdNo, {}, "", {serverError + " - Server error"}},
        {"../../evil.sh", "/evil", false, false, {}, 0, {"evil.sh"}, "#!/bin/sh\n", {}},
        {"../../.bashrc", "/bashrc", false, false, {}, 0, {"bashrc"}, "rc", {}},
        // The engine itself keeps only the last part of a name with a separator and
        // replaces control characters.
        {"a/b", "/slash", false, false, {}, 0, {"b.zip"}, "ab", {}},
        {"control characters", "/control", false, false, {}, 0, {"x_y_z_.zip"}, "cc", {}},
        {"300 bytes", "/long", false, false, {}, 0, {std::string(196, 'L') + ".zip"}, "ll", {}},
        {"not allowed", "/files/Mov.zip", true, false, {}, 0, {}, "", {}},
        {"name asked",
         "/files/Mov.zip",
         false,
         true,
         "../mine",
         0,
         {"_mine.zip"},
         Body(200000),
         {}},
        {"name dialog cancelled", "/files/Mov.zip", false, true, std::nullopt, 0, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winctl::ResetDialogSeams();
        // Removing the whole folder gives each case an empty start, and FilesIn lists a missing
        // folder as empty.
        fs::remove_all(folder_);
        // A value of 1 refuses downloads, matching the refuse field.
        SetOption("chkAllowFileDownload", -1, c.refuse ? 1 : 0);
        SetOption("optDownloadFileName", c.ask ? 1 : 0, 1);
        if (c.ask) {
            // A typed value of nullopt answers the save dialog with a cancel, which the "name
            // dialog cancelled" case expects to leave no file.
            winctl::QueueSaveFileDialogAnswer(c.typed);
        }
        if (!c.boxes.empty()) {
            winctl::QueueMessageBoxAnswer(c.answer);
        }
        // A box nobody expects takes this answer and shows in the check below, instead of
        // waiting for a click that never comes.
        winctl::QueueMessageBoxAnswer(mb::kIdNo);
        const int before = ended_;
        mainControl_.Navigate(1, server_.Url(c.path));
        // Every case, saved or refused, ends with a terminal event, so one wait serves them all,
        // with up to 20000 ms.
        ASSERT_TRUE(WaitFor([&] { return ended_ > before; }, 20000));
        Pump(150);
        EXPECT_EQ(FilesIn(folder_), c.files);
        if (!c.files.empty()) {
            EXPECT_TRUE(ReadFile(folder_ / c.files[0]) == c.content);
        }
        for (const std::string& name : FilesIn(outer_.Path())) {
            EXPECT_EQ(name, "downloads") << "nothing outside the download folder";
        }
        EXPECT_EQ(Boxes(), c.boxes);
        if (c.ask) {
            ASSERT_EQ(winctl::ShownSaveFileDialogs().size(), 1u);
            EXPECT_EQ(winctl::ShownSaveFileDialogs()[0].title, "Save File");
            EXPECT_EQ(winctl::ShownSaveFileDialogs()[0].folder, folder_.string());
            // The dialog opens in the download folder with the extension taken from the offered
            // name.
            EXPECT_EQ(winctl::ShownSaveFileDialogs()[0].defaultExtension, ".zip");
        }
        ExpectNoExecuteBits();
    }
}

// A file link in the popup window is handled as in the main window.
TEST_F(DownloadWindows, PopupDownloadsObeyTheOptions) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "not allowed" : "allowed");
        fs::remove_all(folder_);
        SetOption("chkAllowFileDownload", -1, refuse ? 1 : 0);
        // With chkPromptDlComplete on, a finished download shows a notice, answered by the queued
        // kIdOk.
        SetOption("chkPromptDlComplete", -1, 1);
        winctl::QueueMessageBoxAnswer(mb::kIdOk);
        const int before = ended_;
        // The popup page clicks its link after 50 ms; wbUID is the popup's browser id.
        popupControl_.Navigate(popup_->wbUID, server_.Url("/popup-link"));
        ASSERT_TRUE(WaitFor([&] { return ended_ > before; }, 20000));
        Pump(150);
        if (refuse) {
            EXPECT_TRUE(FilesIn(folder_).empty());
            EXPECT_TRUE(Boxes().empty()) << "the popup has no cancel notice";
        } else {
            EXPECT_EQ(FilesIn(folder_), Names{"Mov.zip"});
            EXPECT_EQ(Boxes(), Names{"Download Finished >> " + server_.Url("/files/Mov.zip")});
        }
        // Clears queued answers and shown boxes so the second case starts empty.
        winctl::ResetDialogSeams();
    }
}

// "Download all URLs" with renaming: each finished entry leaves the list, the next starts
// a quarter second later, and the files are numbered on from the counter.
TEST_F(DownloadWindows, ManagerFetchesTheWholeListWithNumberedNames) {
    manager_->Form_Load();
    manager_->chkRenameFiles.set_active(true);
    manager_->chkContinue.set_active(true);
    // The middle entry redirects to Mov.zip; all three entries are saved with renaming on.
    for (const char* path : {"/files/a.zip", "/go", "/files/c.zip"}) {
        ASSERT_TRUE(manager_->AddUrlFromPage(wb_.get(), server_.Url(path)));
    }
    // Button 0 starts the list, and with chkContinue set the manager moves on through every entry.
    manager_->CmdDl_Click(0);
    // Done once three ends are counted and the list is empty, since each finished entry leaves it.
    ASSERT_TRUE(WaitFor([&] { return ended_ >= 3 && manager_->ListCount() == 0; }, 30000));
    Pump(400);
    // Numbers 101 to 103 continue from the stored counter, and each name ends in _Mov whatever
    // address its entry had.
    EXPECT_EQ(FilesIn(folder_), (Names{"101_Mov.zip", "102_Mov.zip", "103_Mov.zip"}));
    EXPECT_TRUE(ReadFile(folder_ / "101_Mov.zip") == Body(1000));
    EXPECT_TRUE(ReadFile(folder_ / "102_Mov.zip") == Body(200000)) << "through the redirect";
    EXPECT_TRUE(ReadFile(folder_ / "103_Mov.zip") == Body(3000));
    // The counter field shows the last number used.
    EXPECT_EQ(manager_->txtFileRenameStartNum.get_text(), "103");
    EXPECT_EQ(manager_->lblDlStatus[1].get_text(), "Downloaded");
    EXPECT_EQ(manager_->lblDlStatus[7].get_text(), "100%");
    // The labels describe the last transfer, c.zip of 3000 bytes.
    EXPECT_EQ(manager_->lblDlStatus[2].get_text(), "of  3000 Bytes");
    // Start is enabled and Stop disabled again once the list is done.
    EXPECT_TRUE(manager_->CmdDl[0].get_sensitive());
    EXPECT_FALSE(manager_->CmdDl[1].get_sensitive());
    EXPECT_TRUE(Boxes().empty());
    ExpectNoExecuteBits();

    // The emptied list leaves no file behind; the counter is kept.
    manager_->Form_Unload();
    EXPECT_FALSE(FileExists(Paths().downloadList));
    EXPECT_EQ(ReadFile(Paths().downloadLastRename), "103|_Mov\r\n");
}

TEST_F(DownloadWindows, ManagerShowsARedirectAndRefusesForeignAddresses) {
    manager_->Form_Load();
    // Button 0 on an empty list asks for an address through the input box; the queued answer is a
    // 301 to Mov.zip.
    winctl::QueueInputBoxAnswer(server_.Url("/moved"));
    manager_->CmdDl_Click(0);
    ASSERT_TRUE(WaitFor([&] { return ended_ >= 1; }, 20000));
    EXPECT_EQ(manager_->lblDlStatus[6].get_text(), "Redirecting: Yes");
    EXPECT_EQ(FilesIn(folder_), Names{"Mov.zip"});
    ASSERT_EQ(winctl::ShownInputBoxes().size(), 1u);
    EXPECT_EQ(winctl::ShownInputBoxes()[0].prompt, "Enter file to download:");
    EXPECT_EQ(winctl::ShownInputBoxes()[0].title, "Download");

    winctl::ResetDialogSeams();
    // A file: address is refused with a box naming it, closed by the queued kIdOk.
    winctl::QueueInputBoxAnswer(std::string("file:///etc/passwd"));
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    manager_->CmdDl_Click(0);
    // Only pumps, since a refused address starts no transfer to wait for.
    Pump(300);
    EXPECT_EQ(manager_->ListCount(), 0) << "a refused address is not listed";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("file:///etc/passwd"), std::string::npos);
    EXPECT_EQ(ended_, 1) << "nothing fetched";
    EXPECT_EQ(FilesIn(folder_), Names{"Mov.zip"});
}

// Stop and Delete reach a running transfer: it is cancelled, its partial file goes, and
// the window says so.
TEST_F(DownloadWindows, StopAndDeleteCancelARunningTransfer) {
    manager_->Form_Load();
    manager_->chkConfirmStop.set_active(true);
    // Button 1 stops and keeps the entry, button 2 deletes it; with chkConfirmStop on, both ask
    // first and then show the cancel notice.
    struct Case {
        int button;
        std::vector<int> answers;
        int listAfter;
        Names boxStarts;
    } cases[] = {
        {1, {mb::kIdYes, mb::kIdOk}, 1, {"Proceed to stop download of ", "Download of, "}},
        {2,
         {mb::kIdYes, mb::kIdOk},
         0,
         {"Cancel download of this item and remove from list?", "Download of, "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        winctl::ResetDialogSeams();
        ASSERT_TRUE(manager_->AddUrlFromPage(wb_.get(), server_.Url("/slow")));
        bool receiving = false;
        // Watched only until bytes arrive, so the button press below reaches a transfer already
        // receiving.
        sigc::connection watch = managerControl_.OnFileDLProgress.connect(
            [&](BrowserId, long, const std::string&, long long got, long long, bool&) {
                receiving = receiving || got > 0;
            });
        const int before = ended_;
        manager_->CmdDl_Click(0);
        ASSERT_TRUE(WaitFor([&] { return receiving; }, 20000));
        watch.disconnect();
        EXPECT_FALSE(manager_->CmdDl[0].get_sensitive());
        EXPECT_TRUE(manager_->CmdDl[1].get_sensitive());
        // A running entry holds a positive value in ItemData.
        EXPECT_GT(manager_->ItemData(0), 0);
        for (int a : c.answers) {
            winctl::QueueMessageBoxAnswer(a);
        }
        winctl::QueueMessageBoxAnswer(mb::kIdNo);  // for a box nobody expects
        manager_->CmdDl_Click(c.button);
        ASSERT_TRUE(WaitFor([&] { return ended_ > before; }, 20000));
        Pump(300);
        EXPECT_EQ(manager_->ListCount(), c.listAfter);
        EXPECT_EQ(manager_->get_title(), "Download Cancelled");
        EXPECT_TRUE(manager_->CmdDl[0].get_sensitive());
        EXPECT_FALSE(manager_->CmdDl[1].get_sensitive());
        const Names boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.boxStarts.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // rfind at position 0 tests that each box text starts with its expected prefix.
            EXPECT_EQ(boxes[i].rfind(c.boxStarts[i], 0), 0u) << boxes[i];
        }
        WaitFor([&] { return FilesIn(folder_).empty(); }, 3000);
        EXPECT_TRUE(FilesIn(folder_).empty()) << "no partial file is left";
        // Clears any kept entry so the next case's entry is at index 0.
        while (manager_->ListCount() > 0) {
            manager_->RemoveListItem(0);
        }
    }
}

// A 404 and a 500 both ask through the server-error box, and answering Yes cancels the download.
TEST_F(DownloadWindows, ManagerServerErrorsAskAndCancel) {
    manager_->Form_Load();
    for (const char* path : {"/missing", "/broken"}) {
        SCOPED_TRACE(path);
        winctl::ResetDialogSeams();
        ASSERT_TRUE(manager_->AddUrlFromPage(wb_.get(), server_.Url(path)));
        winctl::QueueMessageBoxAnswer(mb::kIdYes);  // the server error
        winctl::QueueMessageBoxAnswer(mb::kIdOk);   // the cancel notice
        winctl::QueueMessageBoxAnswer(mb::kIdNo);   // for a box nobody expects
        const int before = ended_;
        manager_->CmdDl_Click(0);
        ASSERT_TRUE(WaitFor([&] { return ended_ > before; }, 20000));
        Pump(100);
        const Names boxes = Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].rfind("OnFileDLResponse - Server error. CODE:  - ", 0), 0u);
        EXPECT_EQ(boxes[1], "Download of, " + server_.Url(path) + " Cancelled.");
        EXPECT_EQ(manager_->ListCount(), 1) << "the entry stays for another try";
        EXPECT_TRUE(FilesIn(folder_).empty());
        manager_->RemoveListItem(0);
    }
}

// The header viewer logs begin and response entries and the navigation lines while it is
// open, and nothing once it is closed.
TEST_F(DownloadWindows, HeaderViewerLogsARedirectedPage) {
    server_.Redirect("/hop", "/landing");
    server_.Page("/landing", "<html><body>here</body></html>");
    // Opening the viewer from the menu starts its logging.
    wb_->mnuViewHeaders_Click();
    ASSERT_TRUE(viewer_->get_visible());
    ASSERT_TRUE(NavigateMainAndWait(server_.Url("/hop"), server_.Url("/landing")));
    const std::string log = viewer_->LogText();
    const std::string hop = server_.Url("/hop");
    const std::string landing = server_.Url("/landing");
    // The redirect shows as one response entry with the landing address as RedirectedURL, then a
    // second for the landing page with an empty one.
    for (const std::string& expected : {
             "BeforeNavigate2<<<URL>>> " + hop + "\r\n",
             "ProtocolHandlerOnBeginTransaction<<<wbUID>>> 1\r\n<<<URL>>>" + hop +
                 "\r\nRequestHeaders>>>\r\n",
             "ProtocolHandlerOnResponse<<<wbUID>>> 1\r\n<<<URL>>>" + hop +
                 "\r\n<<<RedirectedURL>>> " + landing + "\r\n<<<RedirectHeaders>>>\r\n",
             "ProtocolHandlerOnResponse<<<wbUID>>> 1\r\n<<<URL>>>" + landing +
                 "\r\n<<<RedirectedURL>>> \r\n<<<RedirectHeaders>>>\r\n<<<ResponseHeaders>>>\r\n",
             "DocumentComplete<<<URL>>> " + landing + "\r\n",
         }) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n---\n" << log;
    }
    // The navigation's first line comes before its last.
    EXPECT_LT(log.find("BeforeNavigate2<<<URL>>> " + hop),
              log.find("DocumentComplete<<<URL>>> " + landing));

    viewer_->cmdClose.clicked();
    EXPECT_FALSE(viewer_->get_visible());
    // Closing the viewer also empties its log.
    EXPECT_EQ(viewer_->LogText(), "");
    ASSERT_TRUE(NavigateMainAndWait(server_.Url("/start"), server_.Url("/start")));
    EXPECT_EQ(viewer_->LogText(), "") << "nothing kept while hidden";
    wb_->mnuViewHeaders_Click();
    EXPECT_EQ(viewer_->LogText(), "") << "a reopened viewer starts empty";
}

}  // namespace
}  // namespace vz::test
