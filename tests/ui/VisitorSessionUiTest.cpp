#include <gtest/gtest.h>

#include <atkmm/object.h>
#include <gtkmm/clipboard.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "FakeBrowserControl.h"
#include "ProgramState.h"
#include "UiTestSupport.h"
#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "browser/frmWBSession.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "downloads/frmDlManager.h"
#include "kiosk/Lockdown.h"
#include "kiosk/Timers.h"
#include "kiosk/frmReg.h"
#include "options/frmOptions.h"
#include "tools/FindKeywords.h"
#include "winctl/MessageBox.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeBrowserControl;
using test::PumpUntil;

void Store(const char* name, const std::string& value) {
    ASSERT_TRUE(Settings().SaveRunSetting(kSettingsKey, name, value));
}

std::string Stored(const char* name) {
    return Settings().GetRunSetting(kSettingsKey, name, "(none)");
}

// ---- The configuration window's section --------------------------------------------------

class VisitorSessionConfigUi : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLockdown(std::make_unique<RecordingLockdown>());
        winctl::ResetDialogSeams();
    }
    void TearDown() override {
        reg_.hide();
        winctl::ResetDialogSeams();
        SetLockdown(nullptr);
    }
    test::ScopedProgramState state_;
    frmReg reg_{"/opt/vavivizodure/vavivizodure",
                (state_.Dir() / "autostart" / "vavivizodure.desktop").string()};
};

TEST_F(VisitorSessionConfigUi, SectionShowsStoredValuesAndApplyStoresThem) {
    // As `reg add` leaves them: one time and one removal changed, the rest not stored.
    Store("IDLE_RESET_SECONDS", "300");
    Store("SESSION_CLEAR_HISTORY", "0");
    reg_.Open();
    VisitorSessionFrame& f = reg_.Frame5;
    EXPECT_EQ(f.get_label(), "Visitor sessions");
    EXPECT_TRUE(f.is_ancestor(reg_));
    // The window does not grow out of the screen: its Apply and Close buttons stay in reach.
    int minimum = 0;
    int naturalHeight = 0;
    int naturalWidth = 0;
    reg_.get_preferred_height(minimum, naturalHeight);
    reg_.get_preferred_width(minimum, naturalWidth);
    RecordProperty("configuration_window_size",
                   std::to_string(naturalWidth) + "x" + std::to_string(naturalHeight));
    EXPECT_LE(naturalHeight, test::MonitorRect().height * 3 / 4);
    EXPECT_LE(naturalWidth, test::MonitorRect().width * 3 / 4);
    EXPECT_EQ(f.txtIdleSeconds.get_value_as_int(), 300);
    EXPECT_EQ(f.txtWarningSeconds.get_value_as_int(), 30);
    EXPECT_EQ(f.txtHangSeconds.get_value_as_int(), 10);
    EXPECT_FALSE(f.chkEndSessionButton.get_active());
    EXPECT_TRUE(f.chkClearWebsiteData.get_active());
    EXPECT_FALSE(f.chkClearHistory.get_active());
    EXPECT_TRUE(f.chkClearDownloads.get_active());
    EXPECT_TRUE(f.chkClearFindKeywords.get_active());

    // A number typed and not confirmed counts, as the administrator sees it.
    f.txtIdleSeconds.set_text("90");
    f.txtWarningSeconds.set_text("abc");
    f.chkEndSessionButton.set_active(true);
    f.chkClearFindKeywords.set_active(false);
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    reg_.Command4.clicked();
    EXPECT_EQ(Stored("IDLE_RESET_SECONDS"), "90");
    EXPECT_EQ(Stored("IDLE_WARNING_SECONDS"), "30");
    EXPECT_EQ(Stored("END_SESSION_BUTTON"), "1");
    EXPECT_EQ(Stored("SESSION_CLEAR_HISTORY"), "0");
    EXPECT_EQ(Stored("SESSION_CLEAR_FIND_KEYWORDS"), "0");
    EXPECT_EQ(Stored("HANG_RECOVERY_SECONDS"), "10");

    // Closed without Apply, the next opening shows what is stored again.
    f.txtIdleSeconds.set_value(5);
    reg_.hide();
    reg_.Open();
    EXPECT_EQ(reg_.Frame5.txtIdleSeconds.get_value_as_int(), 90);
    EXPECT_TRUE(reg_.Frame5.chkEndSessionButton.get_active());
}

// ---- The main window's end of a session --------------------------------------------------

// The main window with a fake control, a download manager with a fake control of its own,
// and the options sending downloads to a folder of the test's own.
class VisitorSessionUi : public ::testing::Test {
  protected:
    void SetUp() override {
        winctl::ResetDialogSeams();
        folder_ = state_.Dir() / "downloads";
        fs::create_directories(folder_);
        options_ = std::make_unique<frmOptions>(Paths().options, Paths().appFolder);
        options_->Form_Load();
        options_->Model().Find("txtDownloadDir", -1)->text = folder_.string();
        AppForms().options = options_.get();
        manager_ = std::make_unique<frmDlManager>(managerFake_, nullptr, Paths().downloadList,
                                                  Paths().downloadLastRename);
        AppForms().dlManager = manager_.get();
    }
    void TearDown() override {
        other_.hide();
        wb_.reset();
        manager_.reset();
        options_.reset();
        test::PumpFor(50);
        winctl::ResetDialogSeams();
    }
    void Load() {
        wb_ = std::make_unique<frmWB>(fake_, nullptr, state_.Dir().Path());
        AppForms().wb = wb_.get();
        wb_->Form_Load();
        wb_->show();
        test::PumpFor(50);
    }
    bool SessionOver() { return !wb_->Session()->ending; }
    bool Called(const std::string& call) const {
        return std::find(fake_.calls.begin(), fake_.calls.end(), call) != fake_.calls.end();
    }

    test::ScopedProgramState state_;
    fs::path folder_;
    FakeBrowserControl fake_;
    FakeBrowserControl managerFake_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmDlManager> manager_;
    std::unique_ptr<frmWB> wb_;
    Gtk::Window other_;
};

TEST_F(VisitorSessionUi, EndSessionButtonClearsEverythingAndLeavesOneFreshTab) {
    Store("END_SESSION_BUTTON", "1");
    Load();
    Gtk::ToolButton* button = wb_->ToolbarButton(1010);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->get_label(), "End session");
    EXPECT_TRUE(button->is_visible());

    // What a visitor leaves: tabs, a typed address, a clipboard, keywords, a download list,
    // files, another window open.
    wb_->AddWB("http://one.example/");
    wb_->AddWB("http://two.example/");
    wb_->comUrlAddress().append("http://typed.example/");
    Gtk::Clipboard::get()->set_text("visitor's text");
    Gtk::Clipboard::get(GDK_SELECTION_PRIMARY)->set_text("selected");
    AddToFindCombos("secret");
    ASSERT_TRUE(fs::exists(Paths().findKeywords));
    std::ofstream(Paths().downloadList) << "http://files.example/a.zip\r\n";
    manager_->Form_Load();
    ASSERT_EQ(manager_->ListCount(), 1);
    std::ofstream(folder_ / "a.zip") << "zip";
    other_.set_title("Another window");
    other_.show();
    const std::vector<BrowserId> before = fake_.BrowserIds();
    ASSERT_EQ(before.size(), 3u);
    fake_.Clear();

    g_signal_emit_by_name(button->gobj(), "clicked");
    ASSERT_TRUE(PumpUntil([&] { return SessionOver(); }, 30000));

    EXPECT_FALSE(other_.get_visible());
    // Every browser went, the first too; one new one shows the start page.
    ASSERT_EQ(wb_->Tabs().Count(), 1);
    ASSERT_EQ(fake_.BrowserCount(), 1);
    for (BrowserId id : before) {
        EXPECT_TRUE(Called("RemoveBrowser " + std::to_string(id))) << id;
    }
    EXPECT_EQ(wb_->CurrentBrowserId(), fake_.BrowserIds().front());
    EXPECT_EQ(wb_->Tabs().ItemData(0), wb_->CurrentBrowserId());
    EXPECT_EQ(wb_->comUrlAddress().get_entry()->get_text(), wb_->KioskStartUrl());
    EXPECT_EQ(wb_->comUrlAddress().get_model()->children().size(), 0u);
    EXPECT_TRUE(Called("ClearWebsiteData"));
    EXPECT_TRUE(Called("ClearVisitedPages"));
    EXPECT_FALSE(Gtk::Clipboard::get()->wait_is_text_available() &&
                 !Gtk::Clipboard::get()->wait_for_text().empty());
    EXPECT_FALSE(Gtk::Clipboard::get(GDK_SELECTION_PRIMARY)->wait_is_text_available() &&
                 !Gtk::Clipboard::get(GDK_SELECTION_PRIMARY)->wait_for_text().empty());
    EXPECT_FALSE(fs::exists(Paths().findKeywords));
    EXPECT_EQ(manager_->ListCount(), 0);
    EXPECT_FALSE(fs::exists(Paths().downloadList));
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(VisitorSessionUi, RemovalsFollowTheirSettingsAndTheButtonIsOffByDefault) {
    Store("SESSION_CLEAR_WEBSITE_DATA", "0");
    Store("SESSION_CLEAR_DOWNLOADS", "0");
    Store("SESSION_CLEAR_FIND_KEYWORDS", "0");
    Load();
    EXPECT_EQ(wb_->ToolbarButton(1010), nullptr);
    AddToFindCombos("kept");
    std::ofstream(folder_ / "kept.zip") << "zip";
    fake_.Clear();
    wb_->EndVisitorSession();
    ASSERT_TRUE(PumpUntil([&] { return SessionOver(); }, 30000));
    EXPECT_FALSE(Called("ClearWebsiteData"));
    EXPECT_TRUE(Called("ClearVisitedPages"));
    EXPECT_TRUE(fs::exists(folder_ / "kept.zip"));
    EXPECT_EQ(ReadFindKeywords(Paths().findKeywords), std::vector<std::string>{"kept"});
}

// The download manager is made when first opened; the list an earlier visitor left in its
// file goes even when nobody opened the manager in this run.
TEST_F(VisitorSessionUi, AListOfAnEarlierRunGoesWithoutTheManager) {
    manager_.reset();
    AppForms().dlManager = nullptr;
    Load();
    std::ofstream(Paths().downloadList) << "http://files.example/a.zip\r\n";
    wb_->EndVisitorSession();
    ASSERT_TRUE(PumpUntil([&] { return SessionOver(); }, 30000));
    EXPECT_FALSE(fs::exists(Paths().downloadList));
    EXPECT_EQ(AppForms().dlManager, nullptr);
}

// A modal box that cannot be closed (Yes/No) ends with No when the session ends under it,
// and the session still ends.
TEST_F(VisitorSessionUi, AnOpenYesNoBoxEndsWithNo) {
    Load();
    Glib::signal_timeout().connect_once([this] { wb_->EndVisitorSession(); }, 300);
    const int answer = winctl::ShowMessageBox("Delete it?", wb_.get(), mb::kYesNo, "Question");
    EXPECT_EQ(answer, mb::kIdNo);
    ASSERT_TRUE(PumpUntil([&] { return SessionOver(); }, 30000));
    EXPECT_EQ(wb_->Tabs().Count(), 1);
}

// The countdown over the page: shown before the end with the seconds left, gone on input,
// and at the end the session ends and waits for the next visitor.
TEST_F(VisitorSessionUi, IdleNoticeCountsDownAndInputCancelsIt) {
    Load();
    auto now = IdleCountdown::Clock::time_point{};
    VisitorSessionSettings settings;
    settings.idleResetSeconds = 60;
    settings.idleWarningSeconds = 10;
    SessionWatch& watch = *wb_->Session();
    watch.Configure(settings, [&] { return now; });
    watch.Input();
    now += 45s;
    watch.Tick();
    EXPECT_FALSE(watch.NoticeShown());
    now += 8s;
    watch.Tick();
    ASSERT_TRUE(watch.NoticeShown());
    EXPECT_EQ(watch.Notice().get_text(), IdleNoticeText(7));
    // The notice lies over the page, inside the main window.
    EXPECT_EQ(watch.Notice().get_toplevel(), wb_.get());
    EXPECT_EQ(watch.Notice().get_accessible()->get_name(), IdleNoticeText(7));

    watch.Input();
    EXPECT_FALSE(watch.NoticeShown());
    wb_->AddWB("http://one.example/");
    now += 60s;
    watch.Tick();
    EXPECT_FALSE(watch.NoticeShown());
    ASSERT_TRUE(PumpUntil([&] { return SessionOver() && wb_->Tabs().Count() == 1; }, 30000));
    // Nobody came: the kiosk stays as it is, however long.
    const BrowserId fresh = wb_->CurrentBrowserId();
    now += 24h;
    watch.Tick();
    test::PumpFor(100);
    EXPECT_TRUE(SessionOver());
    EXPECT_EQ(wb_->CurrentBrowserId(), fresh);
}

}  // namespace
}  // namespace vz
