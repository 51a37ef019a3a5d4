/*
 * Tests the kiosk window frmWB against a fake browser control that records each call as a string
 * and can raise the events a real control would. The fixtures point the settings hive at a
 * temporary folder and reset the option and block-copy globals before the window loads. They then
 * clear the call log, so each test sees only what it causes. Tests call the window's handlers
 * directly or fire events through the fake, then check the recorded calls, tab strip, toolbar,
 * status bar and caption. The options tests answer the administrator login through the modal
 * driver before each menu click, and the last test checks which password window Help >
 * Administrative opens.
 */
#include "browser/frmWB.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <gtkmm/checkbutton.h>
#include "FakeBrowserControl.h"
#include "ModalDriver.h"
#include "ProgramState.h"
#include "TempDir.h"
#include "browser/AppForms.h"
#include "core/CRegSettings.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "kiosk/frmChangePassword.h"
#include "kiosk/frmLogin.h"
#include "kiosk/frmReg.h"
#include "options/OptionGlobals.h"
#include "options/frmOptions.h"
#include "popups/BlockCopy.h"
#include "popups/frmPopupOptions.h"
#include "winctl/MessageBox.h"

namespace vz {
namespace {

using test::FakeBrowserControl;

// Dispatches pending events until the main loop has nothing left, never blocking.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

class frmWBTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hive is redirected before the window loads, since loading reads the start address
        // from the settings; TearDown points it back at the default file.
        SetSettingsHiveFile(dir_ / "hklm.sqlite");
        // Fresh option and block-list globals keep changes made by earlier tests, such as turning
        // off navigation errors, from leaking in.
        Options() = OptionGlobals{};
        BlockCopy() = BlockCopyState{};
        winctl::ResetDialogSeams();
        fake_ = std::make_unique<FakeBrowserControl>();
        wb_ = std::make_unique<frmWB>(*fake_, nullptr, dir_.Path());
        wb_->Form_Load();
        Pump();
        fake_->Clear();
    }
    void TearDown() override {
        // The window goes first because it holds a reference to the fake control.
        wb_.reset();
        fake_.reset();
        Pump();
        winctl::ResetDialogSeams();
        SetSettingsHiveFile("hklm.sqlite");
    }

    // Opens tabs until there are n, each on its own address.
    void OpenTabs(int n) {
        // Counting starts at the current tab count, so tab i gets site<i>.example: with one tab
        // open, OpenTabs(3) adds site1 and site2 as browsers 2 and 3.
        for (int i = wb_->Tabs().Count(); i < n; ++i) {
            wb_->AddWB("http://site" + std::to_string(i) + ".example/");
        }
        fake_->Clear();
    }
    // Each tab's item data is its browser's id, so this lists browser ids in tab order.
    std::vector<long> TabIds() {
        std::vector<long> ids;
        for (int i = 0; i < wb_->Tabs().Count(); ++i) {
            ids.push_back(wb_->Tabs().ItemData(i));
        }
        return ids;
    }
    bool Has(const std::string& call) {
        return std::find(fake_->calls.begin(), fake_->calls.end(), call) != fake_->calls.end();
    }

    test::TempDir dir_;
    std::unique_ptr<FakeBrowserControl> fake_;
    std::unique_ptr<frmWB> wb_;
};

TEST_F(frmWBTest, LoadMakesTheFirstBrowserAndItsTab) {
    EXPECT_EQ(wb_->CurrentBrowserId(), 1);
    EXPECT_EQ(fake_->settings.startAddress, KioskHomeUrl());
    EXPECT_EQ(fake_->settings.uiFlags, 0x40084u);
    EXPECT_EQ(fake_->settings.downloadFlags, 0x70u);
    EXPECT_TRUE(fake_->settings.silent);
    ASSERT_EQ(wb_->Tabs().Count(), 1);
    EXPECT_EQ(wb_->Tabs().Text(0), KioskHomeUrl());
    EXPECT_EQ(wb_->Tabs().Selection(), 0);
    // Button 1008 shows the browser count, with the singular "browser" for one.
    EXPECT_EQ(wb_->ToolbarButton(1008)->get_label(), "1 open browser");
    // Back (1000) and forward (1001) start disabled.
    EXPECT_FALSE(wb_->ToolbarButton(1000)->get_sensitive());
    EXPECT_FALSE(wb_->ToolbarButton(1001)->get_sensitive());
    EXPECT_EQ(wb_->Status().PartText(3), "Ready");
    EXPECT_FALSE(wb_->Status().ProgressVisible());
    // No favorites: the quick-link band is hidden and its menu item unchecked.
    EXPECT_FALSE(wb_->BandVisible(3));
    EXPECT_FALSE(wb_->mnuToolbarStateAction[3]->get_active());
    for (int band : {0, 1, 2, 4}) {
        EXPECT_TRUE(wb_->BandVisible(band)) << band;
    }
}

TEST_F(frmWBTest, TheStartUrlComesFromTheSettings) {
    // The fixture's window is destroyed first, and the setting is saved before the new window
    // loads so its load picks it up.
    wb_.reset();
    Settings().SaveRunSetting(kSettingsKey, "URL_DEFALT", "http://127.0.0.1:8080/");
    FakeBrowserControl other;
    frmWB wb(other, nullptr, dir_.Path());
    wb.Form_Load();
    EXPECT_EQ(wb.KioskStartUrl(), "http://127.0.0.1:8080/");
    EXPECT_EQ(other.settings.startAddress, "http://127.0.0.1:8080/");
    EXPECT_EQ(wb.Tabs().Text(0), "http://127.0.0.1:8080/");
}

TEST_F(frmWBTest, ANewTabStaysBehindTheCurrentOne) {
    const std::string longUrl = "http://example.com/" + std::string(40, 'x');
    // The new tab is added after the current one and is not selected.
    wb_->AddWB(longUrl);
    EXPECT_EQ(wb_->Tabs().Count(), 2);
    EXPECT_EQ(wb_->Tabs().Selection(), 0);
    EXPECT_EQ(wb_->CurrentBrowserId(), 1);
    // Tab text is cut to 35 characters plus "..."; this address has 59, so its first 35 remain,
    // while the tooltip keeps the whole address.
    EXPECT_EQ(wb_->Tabs().Text(1), longUrl.substr(0, 35) + "...");
    EXPECT_EQ(wb_->Tabs().ItemData(1), 2);
    EXPECT_TRUE(Has("Navigate 2 " + longUrl));
    EXPECT_EQ(wb_->ToolbarButton(1008)->get_label(), "2 open browsers");
    EXPECT_EQ(wb_->Tabs().ToolTip(1), longUrl);
    // One back-state entry is kept per browser.
    EXPECT_EQ(wb_->CanGoBack().size(), 2u);

    // When the control refuses a new browser, no tab is added.
    fake_->failAdd = true;
    wb_->AddWB("http://refused.example/");
    EXPECT_EQ(wb_->Tabs().Count(), 2) << "no tab when the control refuses a browser";
}

TEST_F(frmWBTest, TheBrowsingTabsMenu) {
    // action is the menu index: 0 closes the current tab, 1 closes all, 2 is the separator, 3 and
    // 4 go to the first and last tab; closing all keeps the last tab, not the current one.
    struct Case {
        const char* name;
        int tabs;
        int select;  // tab made current first
        int action;
        std::vector<long> remaining;
        int selection;
        BrowserId current;
    } cases[] = {
        {"one tab: close does nothing", 1, 0, 0, {1}, 0, 1},
        {"one tab: close all does nothing", 1, 0, 1, {1}, 0, 1},
        {"close the first of three", 3, 0, 0, {2, 3}, 0, 2},
        {"close the third of three", 3, 2, 0, {1, 2}, 1, 2},
        {"close the middle of three", 3, 1, 0, {1, 3}, 0, 1},
        {"close all of four keeps the last", 4, 1, 1, {4}, 0, 4},
        {"go to the first", 3, 2, 3, {1, 2, 3}, 0, 1},
        {"go to the last", 3, 0, 4, {1, 2, 3}, 2, 3},
        {"the separator does nothing", 3, 1, 2, {1, 2, 3}, 1, 2},
        {"indexes past the menu do nothing", 3, 1, 5, {1, 2, 3}, 1, 2},
    };
    for (const auto& c : cases) {
        // The fixture is rebuilt for each case so every case starts from one freshly loaded tab;
        // the TearDown at the end of the loop releases it again.
        SetUp();
        OpenTabs(c.tabs);
        wb_->ChangeTabSelection(c.select);
        wb_->mnuBrowserTabAction_Click(c.action);
        EXPECT_EQ(TabIds(), c.remaining) << c.name;
        EXPECT_EQ(wb_->Tabs().Selection(), c.selection) << c.name;
        EXPECT_EQ(wb_->CurrentBrowserId(), c.current) << c.name;
        // Closed tabs must also be gone from the control.
        EXPECT_EQ(fake_->BrowserCount(), static_cast<int>(c.remaining.size())) << c.name;
        EXPECT_EQ(wb_->ToolbarButton(1008)->get_label(),
                  c.remaining.size() == 1 ? "1 open browser"
                                          : std::to_string(c.remaining.size()) + " open browsers")
            << c.name;
        TearDown();
    }
}

TEST_F(frmWBTest, TheMenuEnablesWhatTheTabCountAllows) {
    auto enabled = [&] {
        std::string s;
        // Index 2, the separator, is skipped; one tab enables close and go-to-first, two tabs
        // enable all four.
        for (int i : {0, 1, 3, 4}) {
            s += wb_->mnuBrowserTabAction[static_cast<std::size_t>(i)]->get_sensitive() ? '1' : '0';
        }
        return s;
    };
    wb_->mnuBrowsingTabs_Click();
    EXPECT_EQ(enabled(), "1010") << "one tab: close and first";
    OpenTabs(2);
    wb_->mnuBrowsingTabs_Click();
    EXPECT_EQ(enabled(), "1111");
}

TEST_F(frmWBTest, TitlesGoToTheirTabAndTheCaptionFollowsTheSelectedOne) {
    OpenTabs(2);
    // Browser 2 is not current, so only its tab text changes, cut to 35 characters: "A title that
    // is a good deal longer " followed by "...".
    wb_->pWB_TitleChange(2, "A title that is a good deal longer than thirty-five");
    EXPECT_EQ(wb_->Tabs().Text(1), "A title that is a good deal longer ...");
    EXPECT_NE(wb_->Caption(), "A title that is a good deal longer than thirty-five");
    wb_->pWB_TitleChange(1, "Front page");
    EXPECT_EQ(wb_->Tabs().Text(0), "Front page");
    EXPECT_EQ(wb_->Caption(), "Front page");
    // An id with no tab changes nothing.
    wb_->pWB_TitleChange(9, "Nobody");  // no such tab
    EXPECT_EQ(wb_->Caption(), "Front page");
}

TEST_F(frmWBTest, SelectingATabShowsItsBrowser) {
    OpenTabs(2);
    DocumentObject doc;
    doc.title = "Second";
    doc.urlUnencoded = "http://site1.example/a b";
    fake_->browsers[2].document = doc;
    fake_->browsers[2].readyState = ready::kLoading;
    // The command state recorded for browser 2 is applied when its tab is selected: back becomes
    // enabled, forward stays disabled, and progress shows because the page is still loading.
    wb_->pWB_CommandStateChange(2, 2, true);
    wb_->ChangeTabSelection(1);
    EXPECT_EQ(wb_->CurrentBrowserId(), 2);
    EXPECT_EQ(wb_->Caption(), "Second");
    // The address bar shows the document's unencoded URL, space included.
    EXPECT_EQ(wb_->comUrlAddress().get_entry()->get_text(), "http://site1.example/a b");
    EXPECT_TRUE(wb_->ToolbarButton(1000)->get_sensitive());
    EXPECT_FALSE(wb_->ToolbarButton(1001)->get_sensitive());
    EXPECT_TRUE(wb_->Status().ProgressVisible());
    // Finds the first BringToFront for browser 2 so the next call can be checked.
    auto bring = std::find(fake_->calls.begin(), fake_->calls.end(), "BringToFront 2");
    ASSERT_NE(bring, fake_->calls.end());
    EXPECT_EQ(*(bring + 1), "SetFocus 2") << "front first, then the focus";
}

TEST_F(frmWBTest, ToolbarCommandsActOnTheCurrentBrowser) {
    wb_->comUrlAddress().get_entry()->set_text("example.org");
    // Command 2000 navigates to whatever text is in the address box.
    const std::pair<int, const char*> cases[] = {
        {1000, "GoBack 1"},  {1001, "GoForward 1"}, {1002, "Stop 1"},
        {1003, "Refresh 1"}, {1004, "GoHome 1"},    {2000, "NavigateTyped 1 example.org"},
    };
    for (const auto& [id, call] : cases) {
        fake_->Clear();
        wb_->OnToolbarCommand(id);
        EXPECT_EQ(fake_->LastCall(), call) << id;
    }
    OpenTabs(2);
    // 1009 closes the current tab, browser 1, leaving browser 2 current.
    wb_->OnToolbarCommand(1009);
    EXPECT_EQ(TabIds(), std::vector<long>{2});

    // Without a current browser every command is ignored.
    wb_->mnuBrowserTabAction_Click(0);  // one tab left: ignored
    EXPECT_EQ(wb_->CurrentBrowserId(), 2);
}

TEST_F(frmWBTest, TheAddressBar) {
    wb_->comUrlAddress().get_entry()->set_text("");
    // Only Return navigates, and only with text in the box.
    wb_->comUrlAddress_KeyUp(GDK_KEY_Return);
    EXPECT_TRUE(fake_->calls.empty()) << "Enter in an empty box does nothing";
    wb_->comUrlAddress().get_entry()->set_text("word");
    wb_->comUrlAddress_KeyUp(GDK_KEY_a);
    EXPECT_TRUE(fake_->calls.empty());
    wb_->comUrlAddress_KeyUp(GDK_KEY_Return);
    EXPECT_EQ(fake_->LastCall(), "NavigateTyped 1 word");

    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    std::string dropped = "http://dropped.example/";
    fake_->Clear();
    // A drop shows the dropped text in a box, or "Nothing" when no text came; one queued OK
    // answers each box.
    wb_->comUrlAddress_OLEDragDrop(&dropped);
    wb_->comUrlAddress_OLEDragDrop(nullptr);
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 2u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, dropped);
    EXPECT_EQ(winctl::ShownMessageBoxes()[1].text, "Nothing");
    EXPECT_TRUE(fake_->calls.empty()) << "a drop on the box never navigates";
}

TEST_F(frmWBTest, RefusedNavigationsGoHome) {
    BlockCopy().lists.disallowed = {"casino"};
    struct Case {
        const char* url;
        bool refused;
    } cases[] = {
        {"file:///etc/passwd", true},
        {"ftp://files.example/", true},
        {"C:\\autoexec.bat", true},
        {"http://x.example/casino", true},
        {"http://x.example/kestralwick/casino", false},
        {"https://www.example.org/", false},
        {"about:blank", false},
    };
    for (const auto& c : cases) {
        fake_->Clear();
        bool cancel = false;
        // A refused address is cancelled, then the browser is stopped and sent to the kiosk home
        // page, in that order; an allowed one causes no calls.
        fake_->BeforeNavigate2(1, c.url, true, cancel);
        EXPECT_EQ(cancel, c.refused) << c.url;
        if (c.refused) {
            EXPECT_EQ(fake_->calls,
                      (std::vector<std::string>{"Stop 1", "Navigate 1 " + KioskHomeUrl()}))
                << c.url;
        } else {
            EXPECT_TRUE(fake_->calls.empty()) << c.url;
        }
    }
}

TEST_F(frmWBTest, StatusBarFollowsTheCurrentBrowserOnly) {
    OpenTabs(2);
    // Events from browser 2, which is not current, leave the status bar as it was.
    fake_->StatusTextChange(2, "from the other tab");
    fake_->SetSecureLockIcon(2, 6);
    fake_->DownloadBegin(2);
    EXPECT_EQ(wb_->Status().PartText(3), "Ready");
    EXPECT_EQ(wb_->Status().PartText(2), "");
    EXPECT_FALSE(wb_->Status().ProgressVisible());

    fake_->StatusTextChange(1, "http://link.example/");
    fake_->SetSecureLockIcon(1, 6);
    EXPECT_EQ(wb_->Status().PartText(3), "http://link.example/");
    EXPECT_EQ(wb_->Status().PartText(2), "128-bit security present");
    fake_->DownloadBegin(1);
    EXPECT_TRUE(wb_->Status().ProgressVisible());
    // Progress is shown as a percentage of the maximum: 1 of 4 gives 25. A progress of 0 leaves
    // the value alone, -1 with a maximum of 0 gives 100, and the other browser's progress is
    // ignored.
    fake_->ProgressChange(1, 1, 4);
    EXPECT_EQ(wb_->Status().Progress(), 25);
    fake_->ProgressChange(1, 0, 4);
    EXPECT_EQ(wb_->Status().Progress(), 25);
    fake_->ProgressChange(1, -1, 0);
    EXPECT_EQ(wb_->Status().Progress(), 100);
    fake_->ProgressChange(2, 1, 4);
    EXPECT_EQ(wb_->Status().Progress(), 100);
    // Completion resets progress to 0 and hides the bar.
    fake_->DownloadComplete(1);
    EXPECT_EQ(wb_->Status().Progress(), 0);
    EXPECT_FALSE(wb_->Status().ProgressVisible());
}

TEST_F(frmWBTest, QuestionsFromThePages) {
    // Navigation errors: shown by default, suppressed with the option off.
    bool cancel = false;
    // Error 404 is not cancelled while navigation errors are shown; with the option off it is, but
    // 302 is left as the control passed it.
    fake_->NavigateError(1, "http://x/", 404, cancel);
    EXPECT_FALSE(cancel);
    Options().navigationErrors = false;
    fake_->NavigateError(1, "http://x/", 404, cancel);
    EXPECT_TRUE(cancel);
    cancel = false;
    fake_->NavigateError(1, "http://x/", 302, cancel);
    EXPECT_FALSE(cancel) << "302 keeps the control's value";

    // The -1 start shows the handler leaves the result untouched while HTML messages are allowed;
    // with them off it sets 0.
    long result = -1;
    fake_->DocHostShowMessage(1, "hi", "", 48, result);
    EXPECT_EQ(result, -1);
    Options().htmlMessages = false;
    fake_->DocHostShowMessage(1, "hi", "", 48, result);
    EXPECT_EQ(result, 0);

    // Script errors: the box asks whether to stop them; Yes stops, No lets them run.
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    winctl::QueueMessageBoxAnswer(mb::kIdNo);
    bool keepRunning = true;
    fake_->OnShowScriptError(1, 7, 0, 0, "boom", "http://x/", keepRunning);
    EXPECT_FALSE(keepRunning);
    fake_->OnShowScriptError(1, 7, 0, 0, "boom", "http://x/", keepRunning);
    EXPECT_TRUE(keepRunning);
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 2u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].title, "Script Error");
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].flags, mb::kYesNo | mb::kIconStop);

    // HTTPS problems: some go on silently, the others ask.
    winctl::ResetDialogSeams();
    long go = 1;
    // Code 12040 sets go to 0 without any box; code 12045 asks, and the answer No leaves go at 1
    // while Yes sets it to 0.
    fake_->OnHTTPSecurityProblem(1, 12040, go);
    EXPECT_EQ(go, 0);
    EXPECT_TRUE(winctl::ShownMessageBoxes().empty());
    winctl::QueueMessageBoxAnswer(mb::kIdNo);
    winctl::QueueMessageBoxAnswer(mb::kIdYes);
    go = 1;
    fake_->OnHTTPSecurityProblem(1, 12045, go);
    EXPECT_EQ(go, 1);
    fake_->OnHTTPSecurityProblem(1, 12045, go);
    EXPECT_EQ(go, 0);
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 2u);
    // The box text starts with the problem code.
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text.rfind("Security Problem: 12045\r\n", 0), 0u);

    bool closeCancel = false;
    // A page's request to close its window is cancelled.
    fake_->WindowClosing(1, closeCancel);
    EXPECT_TRUE(closeCancel);
}

TEST_F(frmWBTest, DocumentCompleteUpdatesTheCurrentTabOnly) {
    OpenTabs(2);
    DocumentObject doc;
    doc.title = "Loaded";
    fake_->browsers[1].document = doc;
    fake_->browsers[1].url = "http://site.example/a%20b";
    // The false flag marks a frame, which changes nothing; browser 2 is not current, so its
    // completion changes nothing either.
    fake_->DocumentComplete(1, "http://site.example/a%20b", false);
    EXPECT_NE(wb_->Caption(), "Loaded") << "frames change nothing";
    fake_->DocumentComplete(2, "http://other.example/", true);
    EXPECT_NE(wb_->Caption(), "Loaded");
    // The current browser's top-level completion sets the caption, shows the decoded address (%20
    // as a space), keeps the encoded one as tooltip, and focuses the browser last.
    fake_->DocumentComplete(1, "http://site.example/a%20b", true);
    EXPECT_EQ(wb_->Caption(), "Loaded");
    EXPECT_EQ(wb_->comUrlAddress().get_entry()->get_text(), "http://site.example/a b");
    EXPECT_EQ(wb_->Tabs().ToolTip(0), "http://site.example/a%20b");
    EXPECT_EQ(fake_->LastCall(), "SetFocus 1");
}

TEST_F(frmWBTest, ToolbarsCanBeHiddenAndShown) {
    for (int item = 0; item < 5; ++item) {
        const bool before =
            wb_->mnuToolbarStateAction[static_cast<std::size_t>(item)]->get_active();
        // Each click flips its check item.
        wb_->mnuToolbarStateAction_Click(item);
        EXPECT_NE(wb_->mnuToolbarStateAction[static_cast<std::size_t>(item)]->get_active(), before);
    }
    // Item 3 (quick links) started unchecked, so it now shows its band.
    EXPECT_TRUE(wb_->BandVisible(3));
    EXPECT_FALSE(wb_->BandVisible(1));
    EXPECT_FALSE(wb_->BandVisible(2));
    EXPECT_FALSE(wb_->BandVisible(4));
    EXPECT_FALSE(wb_->BandVisible(0));
}

TEST_F(frmWBTest, NewPagesAndTheCloseRequest) {
    // Item 0 opens the home page in a new tab, browser 2; item 1 opens the address box text, and
    // an empty box opens nothing.
    wb_->mnuNewWindow_Click(0);
    EXPECT_TRUE(Has("Navigate 2 " + KioskHomeUrl()));
    wb_->comUrlAddress().get_entry()->set_text("");
    wb_->mnuNewWindow_Click(1);
    EXPECT_EQ(wb_->Tabs().Count(), 2) << "an empty address opens nothing";
    wb_->comUrlAddress().get_entry()->set_text("http://typed.example/");
    // Item 1 opens the typed address in a new tab, browser 3; item 0 navigates the current browser
    // to it.
    wb_->mnuOpenAction_Click(1);
    EXPECT_TRUE(Has("Navigate 3 http://typed.example/"));
    wb_->mnuOpenAction_Click(0);
    EXPECT_EQ(fake_->LastCall(), "NavigateTyped 1 http://typed.example/");

    // The window is shown first so the close request acts on a visible window.
    wb_->show();
    Pump();
    wb_->mnuClose_Click();
    Pump();
    EXPECT_TRUE(wb_->get_visible()) << "the kiosk window never closes";
}

TEST_F(frmWBTest, DroppedLinksOpenInTheCurrentTab) {
    // Only the dropped address navigates the current browser; the text drop makes no call.
    fake_->OnWBDrop(1, "http://dropped.example/", 2);
    EXPECT_EQ(fake_->LastCall(), "Navigate 1 http://dropped.example/");
    fake_->Clear();
    fake_->OnWBDrop(1, "some text", 1);
    EXPECT_TRUE(fake_->calls.empty());
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// Tools > Options: OK hands the new flags to the control and reloads the page completely;
// Cancel only brings the current browser back to the front. Each opening asks for the
// administrator password first (the factory password is in force here).
class frmWBOptionsTest : public ::testing::Test {
  protected:
    // The options and login forms are registered in AppForms so the window's menu handlers find
    // them.
    void SetUp() override {
        winctl::ResetDialogSeams();
        options_.Form_Load();
        AppForms().options = &options_;
        AppForms().login = &login_;
        wb_.Form_Load();
        control_.Clear();
    }
    void TearDown() override { winctl::ResetDialogSeams(); }
    // Types the password into the login dialog once it shows, and presses "Login".
    void LogInWith(const std::string& password) {
        // The answer is registered before the menu is clicked, since the click waits in the modal
        // login until it is answered.
        test::ActWhenShown(login_, [this, password] {
            login_.txtPassword.set_text(password);
            login_.cmdOK.clicked();
        });
    }

    // Members are built in declaration order: the state folder first, the change and configuration
    // windows before the login that takes them, and the window last.
    test::ScopedProgramState state_;
    const test::TempDir& dir_ = state_.Dir();
    FakeBrowserControl control_;
    frmOptions options_{(dir_ / "wbInitoptions.txt").string(), dir_.Path().string()};
    frmChangePassword change_;
    frmReg configuration_{"/opt/vz/vavivizodure", (dir_ / "autostart.desktop").string()};
    frmLogin login_{change_, configuration_};
    frmWB wb_{control_, nullptr, dir_.Path()};
};

TEST_F(frmWBOptionsTest, OkAppliesTheOptionsToTheControl) {
    LogInWith(FactoryAdminPassword());
    test::ActWhenShown(options_, [this] {
        // Unchecking box 4 of chkUICtl is expected to add 0x8 to the control's UI flags.
        auto* scrollbars = dynamic_cast<Gtk::CheckButton*>(options_.ControlWidget("chkUICtl", 4));
        EXPECT_NE(scrollbars, nullptr);
        if (scrollbars) {
            scrollbars->set_active(false);
        }
        // Index 0 is OK; when the box is missing, the dialog is cancelled with 1 so the modal run
        // still ends.
        options_.cmdResult_Click(scrollbars ? 0 : 1);
    });
    wb_.mnuOptions_Click();
    EXPECT_EQ(control_.settings.uiFlags, 0x40084u | 0x8u);
    // OK reloads the current page through Refresh2.
    EXPECT_EQ(control_.LastCall(), "Refresh2 1 3");

    control_.Clear();
    LogInWith(FactoryAdminPassword());
    test::ActWhenShown(options_, [this] { options_.cmdResult_Click(1); });
    wb_.mnuOptions_Click();
    // Cancel sends nothing but these two calls.
    EXPECT_EQ(control_.calls, (std::vector<std::string>{"BringToFront 1", "SetFocus 1"}));
}

// The options write the download policy and folder, and Popup Options the site lists that
// also steer URL blocking: a visitor without the password opens neither.
TEST_F(frmWBOptionsTest, ConfigurationWindowsStayClosedWithoutTheAdministratorPassword) {
    // With a changed password, the factory password no longer logs in.
    ASSERT_TRUE(SaveAdminPassword("secret123"));
    frmPopupOptions popupOptions;
    popupOptions.Form_Load();
    AppForms().popupOptions = &popupOptions;
    // Each watcher fails the test if its window shows; both are disconnected before the right
    // password is used.
    sigc::connection optionsWatch = test::FailIfShown(options_);
    sigc::connection listsWatch = test::FailIfShown(popupOptions);

    struct Case {
        const char* what;
        std::function<void()> answer;
    } cases[] = {
        {"cancel", [this] { login_.cmdCancel.clicked(); }},
        {"close box",
         [this] {
             // A delete event on the login window acts as a click on its close box.
             GdkEventAny event{GDK_DELETE, login_.get_window()->gobj(), TRUE};
             login_.event(reinterpret_cast<GdkEvent*>(&event));
         }},
        {"factory password, then cancel",
         [this] {
             // Answers the "Invalid Password" box; the login stays open afterwards and is then
             // cancelled.
             winctl::QueueMessageBoxAnswer(mb::kIdOk);
             login_.txtPassword.set_text(FactoryAdminPassword());
             login_.cmdOK.clicked();
             EXPECT_TRUE(login_.get_visible()) << "a wrong password lets the user try again";
             login_.cmdCancel.clicked();
         }},
    };
    for (const Case& c : cases) {
        for (bool lists : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (lists ? " (Popup Options)" : " (Options)"));
            control_.Clear();
            test::ActWhenShown(login_, c.answer);
            if (lists) {
                wb_.mnuPopupOptions_Click();
            } else {
                wb_.mnuOptions_Click();
            }
            // Every way out leaves the login hidden and the control untouched.
            EXPECT_FALSE(login_.get_visible());
            EXPECT_TRUE(control_.calls.empty());
        }
    }
    // One invalid-password box from each run of the factory-password case, once through Options
    // and once through Popup Options.
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 2u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, "Invalid Password, try again!");

    // The right password opens the list editor, and the configuration window stays shut.
    optionsWatch.disconnect();
    listsWatch.disconnect();
    LogInWith("secret123");
    test::ActWhenShown(popupOptions, [&] { popupOptions.cmdClose_Click(); });
    wb_.mnuPopupOptions_Click();
    EXPECT_FALSE(configuration_.get_visible());
    AppForms().popupOptions = nullptr;
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// Help > Administrative: the password change while the factory password is in force (with
// its warning label), the login once it has been changed.
TEST(frmWBAdministrativeTest, ChoosesBetweenChangeAndLogin) {
    // The settings go to a temporary hive so the factory password is in force at first.
    test::TempDir dir;
    SetSettingsHiveFile(dir / "hklm.sqlite");
    FakeBrowserControl control;
    frmChangePassword change;
    frmReg configuration("/opt/vz/vavivizodure", (dir / "autostart.desktop").string());
    frmLogin login(change, configuration);
    AppForms().login = &login;
    frmWB wb(control, nullptr, dir.Path());
    wb.Form_Load();

    // With the factory password in force, the change window opens with its warning label.
    wb.mnuWBHelpAdmin_Click();
    EXPECT_TRUE(change.get_visible());
    EXPECT_TRUE(change.Label1.get_visible());
    EXPECT_FALSE(login.get_visible());
    change.hide();

    // Once a new password is saved, the same item opens the login instead.
    ASSERT_TRUE(SaveAdminPassword("changed1"));
    wb.mnuWBHelpAdmin_Click();
    EXPECT_TRUE(login.get_visible());
    EXPECT_FALSE(change.get_visible());
    login.hide();
    // The registry and hive are put back so later tests do not see these local forms.
    AppForms() = AppFormsRegistry{};
    SetSettingsHiveFile("hklm.sqlite");
}

}  // namespace
}  // namespace vz
