#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "EngineTestSupport.h"
#include "ProgramState.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "browser/frmWBSession.h"
#include "core/CRegSettings.h"
#include "kiosk/Timers.h"
#include "options/frmOptions.h"
#include "winctl/MessageBox.h"
#include "winctl/TabControl.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

// The page a visitor leaves traces with: a cookie from the server, a local storage entry
// from its script, and a script the engine may keep in its cache for an hour.
constexpr const char* kVisitPage =
    "<html><head><script src=\"/cached.js\"></script></head><body><script>"
    "localStorage.setItem('visitor','here');document.title='visited';</script></body></html>";
// A page that tells, in its title, what the engine still has for the site.
constexpr const char* kCheckPage =
    "<html><head><script src=\"/cached.js\"></script></head><body><script>"
    "document.title='cookie=['+document.cookie+'] storage=['+"
    "(localStorage.getItem('visitor')||'')+']';</script></body></html>";

// The main window with the real control, its options sending downloads to a folder of the
// test's own.
class VisitorSessionEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        winctl::ResetDialogSeams();
        Settings().SaveRunSetting(kSettingsKey, "URL_DEFALT", server_.Url("/start"));
        server_.Page("/start", "<html><head><title>start</title></head><body>start</body></html>");
        server_.Handle("/visit", [](const std::string&, SoupServerMessage*) {
            TestServer::Response r;
            r.body = kVisitPage;
            r.headers = {{"Set-Cookie", "visitor=yes; Path=/"}};
            return r;
        });
        server_.Page("/check", kCheckPage);
        server_.Handle("/cached.js", [this](const std::string&, SoupServerMessage*) {
            ++scriptRequests_;
            TestServer::Response r;
            r.contentType = "text/javascript";
            r.body = "var cached = 1;";
            r.headers = {{"Cache-Control", "public, max-age=3600"}};
            return r;
        });
        folder_ = state_.Dir() / "downloads";
        fs::create_directories(folder_);
        options_ = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options_->Form_Load();
        options_->Model().Find("txtDownloadDir", -1)->text = folder_.string();
        AppForms().options = options_.get();
        wb_ = std::make_unique<frmWB>(control_, Glib::wrap(control_.Widget()), state_.Dir().Path());
        AppForms().wb = wb_.get();
        wb_->Form_Load();
        wb_->show();
        ASSERT_TRUE(WaitFor([&] { return Shows("/start"); }));
    }
    void TearDown() override {
        winctl::ResetDialogSeams();
        wb_.reset();
        options_.reset();
    }

    bool Shows(const std::string& path) {
        const BrowserId id = wb_->CurrentBrowserId();
        return id > 0 && control_.LocationURL(id) == server_.Url(path) &&
               control_.ReadyState(id) == ready::kComplete;
    }
    // Loads a page into the current tab and waits for its title to be set by its script.
    std::string TitleOf(const std::string& path, const std::string& prefix) {
        control_.Navigate(wb_->CurrentBrowserId(), server_.Url(path));
        WaitFor([&] {
            return Shows(path) &&
                   control_.DocumentTitle(wb_->CurrentBrowserId()).rfind(prefix, 0) == 0;
        });
        return control_.DocumentTitle(wb_->CurrentBrowserId());
    }

    ScopedProgramState state_;
    TestServer server_;
    kwWB control_;
    fs::path folder_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmWB> wb_;
    int scriptRequests_ = 0;
};

// Everything the visitor left goes: a fresh page of the same site finds no cookie, no
// storage entry, and its script is fetched again; the tabs are back to one showing the
// start page, and the download folder is empty but still there.
TEST_F(VisitorSessionEngine, EndingTheSessionRemovesWhatTheVisitorLeft) {
    EXPECT_EQ(TitleOf("/visit", "visited"), "visited");
    EXPECT_EQ(TitleOf("/check", "cookie="), "cookie=[visitor=yes] storage=[here]");
    // The check page's script came from the cache.
    EXPECT_EQ(scriptRequests_, 1);
    wb_->AddWB(server_.Url("/check"));
    ASSERT_EQ(wb_->Tabs().Count(), 2);
    std::ofstream(folder_ / "file.pdf") << "pdf";
    fs::create_directories(folder_ / "unpacked" / "deeper");
    std::ofstream(folder_ / "unpacked" / "deeper" / "x.txt") << "x";

    wb_->EndVisitorSession();
    ASSERT_TRUE(WaitFor(
        [&] { return wb_->Tabs().Count() == 1 && Shows("/start") && !wb_->Session()->ending; }));
    EXPECT_EQ(control_.BrowserCount(), 1);
    EXPECT_EQ(TitleOf("/check", "cookie="), "cookie=[] storage=[]");
    EXPECT_EQ(scriptRequests_, 2);
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_TRUE(fs::is_empty(folder_));
    // The new tab has no way back to the visitor's pages.
    EXPECT_FALSE(wb_->CanGoBack().at(0));
}

// A page that keeps its web process busy forever is replaced by the home address once the
// process has not responded for the hang time, and the browser navigates afterwards.
TEST(HangRecoveryEngine, AHangingPageIsReplacedByTheHomeAddress) {
    TestServer server;
    server.Page("/hang",
                "<html><body>hang<script>setTimeout(function(){for(;;){}},300);</script>"
                "</body></html>");
    server.Page("/after", "<html><head><title>after</title></head><body>after</body></html>");
    SetHangRecoveryTime(std::chrono::seconds(2));
    ControlWindow window;
    kwWB& control = window.Control();
    const BrowserId id = window.AddBrowserAndWait();
    ASSERT_TRUE(window.NavigateAndWait(id, server.Url("/hang")));
    const auto start = std::chrono::steady_clock::now();
    const bool recovered = WaitFor(
        [&] {
            return control.LocationURL(id) == GetEngineOptions().homeAddress &&
                   control.ReadyState(id) == ready::kComplete;
        },
        60000);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("recovery_seconds", std::to_string(seconds));
    EXPECT_TRUE(recovered) << "after " << seconds << " s";
    EXPECT_TRUE(window.NavigateAndWait(id, server.Url("/after")));
    EXPECT_TRUE(WaitFor([&] { return control.DocumentTitle(id) == "after"; }));
    SetHangRecoveryTime(std::chrono::seconds(10));
}

}  // namespace
}  // namespace vz::test
