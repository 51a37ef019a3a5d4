/*
 * Drives the main browser window, the visible popup window, the hidden sandbox window and the
 * popup prompt together against a local test server whose pages open new windows. SetUp builds
 * each form around its own browser control and registers all four in AppForms, so the main window
 * can hand a new window to the others. It also replaces the prompt with a hook that counts it and
 * answers with answer_. DocumentComplete handlers record every URL the popup and sandbox controls
 * load, and the tests wait on those records to see which window a new page reached.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "ProgramState.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "kiosk/Timers.h"
#include "options/OptionGlobals.h"
#include "popups/BlockCopy.h"
#include "popups/PopupCopy.h"
#include "popups/frmPopUpBlocker.h"
#include "popups/frmPopup.h"
#include "popups/frmPopup2.h"

namespace vz::test {
namespace {

// The main window, the popup window, the sandbox window and the popup prompt, each with
// a real browser control, against pages that open windows.
class PopupIntegration : public ::testing::Test {
  protected:
    void SetUp() override {
        // The start address is stored before frmWB exists, and the last step of SetUp waits for
        // browser 1 to show exactly that address.
        Settings().SaveRunSetting(kSettingsKey, "URL_DEFALT", server_.Url("/start"));
        server_.Page("/start", "<html><head><title>Start</title></head><body>s</body></html>");
        server_.Page("/popup", "<html><head><title>The popup</title></head><body>p</body></html>");
        // /open calls window.open from a 50 ms timer, while /blank clicks a target=_blank link the
        // same way, so the tests cover both the script path and the link path to a new window.
        server_.Page("/open",
                     "<html><body><script>setTimeout(function () {"
                     "window.open('/popup', 'w'); }, 50);</script></body></html>");
        server_.Page("/blank",
                     "<html><body><a id='l' href='/popup' target='_blank'>x</a>"
                     "<script>setTimeout(function () {"
                     "document.getElementById('l').click(); }, 50);</script>"
                     "</body></html>");
        // /escape follows a file: link from inside the page; the last test loads it in the popup
        // window to show that the address rules apply there too.
        server_.Page("/escape",
                     "<html><body><a id='l' href='file:///etc/passwd'>x</a>"
                     "<script>setTimeout(function () {"
                     "document.getElementById('l').click(); }, 50);</script>"
                     "</body></html>");

        prompt_ = std::make_unique<frmPopUpBlocker>();
        popup_ = std::make_unique<frmPopup>(popupControl_, Glib::wrap(popupControl_.Widget()));
        popup_->Form_Load();
        sandbox_ =
            std::make_unique<frmPopup2>(sandboxControl_, Glib::wrap(sandboxControl_.Widget()));
        sandbox_->Form_Load();
        wb_ = std::make_unique<frmWB>(mainControl_, Glib::wrap(mainControl_.Widget()),
                                      state_.Dir().Path());
        wb_->Form_Load();
        wb_->show();
        // Registered only after all four forms exist and are loaded; the tests rely on the main
        // window finding the popup, sandbox and prompt through these pointers.
        AppForms().wb = wb_.get();
        AppForms().popup = popup_.get();
        AppForms().sandbox = sandbox_.get();
        AppForms().popUpBlocker = prompt_.get();
        // The hook stands in for a user: each time the prompt is shown it counts one and clicks
        // whatever answer_ holds at that moment, so a test can change the answer between
        // navigations.
        frmPopUpBlocker::OnShownForTests() = [this](frmPopUpBlocker& p) {
            ++prompts_;
            p.cmdResult_Click(answer_);
        };
        popupControl_.DocumentComplete.connect(
            [this](BrowserId, const std::string& url, bool) { popupLoaded_.push_back(url); });
        sandboxControl_.DocumentComplete.connect(
            [this](BrowserId, const std::string& url, bool) { sandboxLoaded_.push_back(url); });
        ASSERT_TRUE(WaitFor([&] { return mainControl_.LocationURL(1) == server_.Url("/start"); }));
    }
    void TearDown() override {
        // The hook captures this, so it is cleared before the fixture goes; the main window is
        // destroyed first, before the windows it refers to.
        frmPopUpBlocker::OnShownForTests() = nullptr;
        wb_.reset();
        sandbox_.reset();
        popup_.reset();
        prompt_.reset();
    }

    // True only when one recorded load is exactly the /popup URL; any other loads in the list do
    // not count.
    bool Landed(const std::vector<std::string>& loaded) {
        return std::find(loaded.begin(), loaded.end(), server_.Url("/popup")) != loaded.end();
    }

    // Declared before the controls, so these vectors are destroyed after them and the
    // DocumentComplete handlers never write into a destroyed vector.
    std::vector<std::string> popupLoaded_, sandboxLoaded_;
    ScopedProgramState state_;
    TestServer server_;
    kwWB mainControl_, popupControl_, sandboxControl_;
    std::unique_ptr<frmPopUpBlocker> prompt_;
    std::unique_ptr<frmPopup> popup_;
    std::unique_ptr<frmPopup2> sandbox_;
    std::unique_ptr<frmWB> wb_;
    int answer_ = 0;
    int prompts_ = 0;
};

TEST_F(PopupIntegration, BlockAlwaysSendsThisAndLaterPopupsToTheHiddenSandbox) {
    answer_ = 3;  // "Block always"
    mainControl_.Navigate(1, server_.Url("/open"));
    ASSERT_TRUE(WaitFor([&] { return Landed(sandboxLoaded_); }));
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(ReadTextFile(Paths().popupDisallowed), "127.0.0.1");
    EXPECT_FALSE(sandbox_->get_visible());
    EXPECT_FALSE(popup_->get_visible());
    EXPECT_TRUE(popupLoaded_.empty() || !Landed(popupLoaded_));

    // Cleared so the next wait cannot be met by the first page's load.
    sandboxLoaded_.clear();
    mainControl_.Navigate(1, server_.Url("/blank"));
    ASSERT_TRUE(WaitFor([&] { return Landed(sandboxLoaded_); }));
    EXPECT_EQ(prompts_, 1) << "a site in the disallowed list is not asked about again";
}

// Each pass hides the popup window and clears its record first, so the second page must show the
// window again rather than find it still visible.
TEST_F(PopupIntegration, AllowShowsThePopupWindowWithTheNewPage) {
    for (const char* page : {"/open", "/blank"}) {
        popupLoaded_.clear();
        popup_->hide();
        answer_ = 0;  // "Allow"
        mainControl_.Navigate(1, server_.Url(page));
        ASSERT_TRUE(WaitFor([&] { return Landed(popupLoaded_); })) << page;
        EXPECT_TRUE(popup_->get_visible()) << page;
        EXPECT_EQ(popupControl_.LocationURL(popup_->wbUID), server_.Url("/popup"));
        // The title gets its own wait of up to 3000 ms, because the document can complete before
        // the window takes its title from the page.
        WaitFor([&] { return popup_->get_title() == "The popup"; }, 3000);
        EXPECT_EQ(popup_->get_title(), "The popup");
    }
    EXPECT_FALSE(FileExists(Paths().popupAllowed)) << "a one-time answer saves nothing";
}

TEST_F(PopupIntegration, APopupIsNoWayAroundTheAddressRules) {
    // Setting the action directly sends new windows to the popup window with no prompt, so answer_
    // and prompts_ play no part here.
    PopupCopy().popupAction = 2;  // "Show all"
    mainControl_.Navigate(1, server_.Url("/open"));
    ASSERT_TRUE(WaitFor([&] { return Landed(popupLoaded_); }));
    popupControl_.Navigate(popup_->wbUID, server_.Url("/escape"));
    // The popup control must end on the kiosk home address instead of the file: link; the streamed
    // URL shows where it stopped if the wait times out.
    ASSERT_TRUE(WaitFor([&] { return popupControl_.LocationURL(popup_->wbUID) == KioskHomeUrl(); }))
        << "at " << popupControl_.LocationURL(popup_->wbUID);
}

}  // namespace
}  // namespace vz::test

namespace vz::test {
namespace {

// The page's inline script would change the title from Plain to Scripted. Once the sandbox has
// loaded it, 300 ms of pumping give that script time to run, so a title still Plain means the
// sandbox ran no script.
TEST_F(PopupIntegration, TheSandboxRunsNoPageScripts) {
    server_.Page("/scripted",
                 "<html><head><title>Plain</title></head><body>"
                 "<script>document.title = 'Scripted';</script></body></html>");
    server_.Page("/open-scripted",
                 "<html><body><script>setTimeout(function () {"
                 "window.open('/scripted', 'w'); }, 50);</script></body></html>");
    answer_ = 2;  // "Block"
    mainControl_.Navigate(1, server_.Url("/open-scripted"));
    ASSERT_TRUE(WaitFor([&] {
        return std::find(sandboxLoaded_.begin(), sandboxLoaded_.end(), server_.Url("/scripted")) !=
               sandboxLoaded_.end();
    }));
    Pump(300);
    EXPECT_EQ(sandboxControl_.LocationName(sandbox_->wbUID), "Plain");
}

}  // namespace
}  // namespace vz::test
