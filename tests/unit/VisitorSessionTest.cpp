/*
 * Tests the visitor-session layer: parsing setting text, storing and loading session settings in a
 * registry-style hive, the idle countdown, wiping a downloads folder, and the idle notice wording.
 * The store tests build a real hive file in a temporary folder and read it back through
 * CRegSettings, so the stored encoding is checked as well as the loaded values. The countdown
 * tests inject a hand-moved clock, so every phase boundary can be hit to the millisecond. The
 * folder tests build real files and symbolic links on disk and check what survives.
 */
#include "browser/VisitorSession.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "core/CRegSettings.h"
#include "kiosk/Timers.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ParseSessionSeconds trims surrounding blanks and accepts only a whole non-negative decimal
// number. Empty, negative, fractional or partly numeric text returns the fallback (7 here). Values
// up to 86400 pass unchanged, and anything larger, even text too long for an integer, is clamped
// to kMaxSessionSeconds rather than rejected.
TEST(VisitorSessionSettingsTest, SecondsAndSwitchesFromText) {
    struct Case {
        const char* text;
        int expected;
    } seconds[] = {
        {"45", 45},
        {" 45 ", 45},
        {"0", 0},
        {"", 7},
        {"-3", 7},
        {"4.5", 7},
        {"12abc", 7},
        {"abc", 7},
        {"86400", 86400},
        {"86401", kMaxSessionSeconds},
        {"99999999999999999999", kMaxSessionSeconds},
    };
    for (const auto& c : seconds) {
        EXPECT_EQ(ParseSessionSeconds(c.text, 7), c.expected) << '"' << c.text << '"';
    }
    // " 0 " shows that switches are trimmed too; empty text yields the given default.
    EXPECT_TRUE(ParseSessionSwitch("1", false));
    EXPECT_FALSE(ParseSessionSwitch(" 0 ", true));
    EXPECT_TRUE(ParseSessionSwitch("yes", true));
    EXPECT_FALSE(ParseSessionSwitch("", false));
}

// Members are initialised in declaration order, so dir_ must come before hive_ and hive_ before
// reg_, since each is built from the one above it.
class VisitorSessionStoreTest : public ::testing::Test {
  protected:
    test::TempDir dir_;
    std::shared_ptr<Hive> hive_ = std::make_shared<Hive>(dir_ / "hklm.sqlite");
    CRegSettings reg_{hive_};
};

TEST_F(VisitorSessionStoreTest, NothingStoredGivesTheDefaults) {
    const VisitorSessionSettings s = LoadVisitorSessionSettings(reg_);
    EXPECT_EQ(s.idleResetSeconds, 0);
    EXPECT_EQ(s.idleWarningSeconds, 30);
    EXPECT_FALSE(s.endSessionButton);
    EXPECT_TRUE(s.clearWebsiteData);
    EXPECT_TRUE(s.clearHistory);
    EXPECT_TRUE(s.clearDownloads);
    EXPECT_TRUE(s.clearFindKeywords);
    EXPECT_EQ(s.hangRecoverySeconds, 10);
}

// clearWebsiteData and clearDownloads are left untouched here and must still load as true, so
// saving writes every field, not only changed ones.
TEST_F(VisitorSessionStoreTest, SaveAndLoadRoundTrip) {
    VisitorSessionSettings s;
    s.idleResetSeconds = 120;
    s.idleWarningSeconds = 15;
    s.endSessionButton = true;
    s.clearHistory = false;
    s.clearFindKeywords = false;
    s.hangRecoverySeconds = 0;
    ASSERT_TRUE(SaveVisitorSessionSettings(reg_, s));
    const VisitorSessionSettings back = LoadVisitorSessionSettings(reg_);
    EXPECT_EQ(back.idleResetSeconds, 120);
    EXPECT_EQ(back.idleWarningSeconds, 15);
    EXPECT_TRUE(back.endSessionButton);
    EXPECT_TRUE(back.clearWebsiteData);
    EXPECT_FALSE(back.clearHistory);
    EXPECT_TRUE(back.clearDownloads);
    EXPECT_FALSE(back.clearFindKeywords);
    EXPECT_EQ(back.hangRecoverySeconds, 0);
    // Stored as text under the kiosk's key, as `reg add` without a type writes them.
    EXPECT_EQ(reg_.GetRunSetting(kSettingsKey, "IDLE_RESET_SECONDS", ""), "120");
    EXPECT_EQ(reg_.GetRunSetting(kSettingsKey, "SESSION_CLEAR_HISTORY", ""), "0");
}

TEST_F(VisitorSessionStoreTest, DwordValuesAndBadValues) {
    // `reg add ... /t REG_DWORD /d 5`, and a DWORD of -1 typed by mistake.
    ASSERT_TRUE(hive_->SetValue(kSettingsKey, "IDLE_RESET_SECONDS", REG_DWORD, {5, 0, 0, 0}, true));
    // All bytes 0xFF read as -1 when signed, which is out of range, so the load falls back to the
    // default of 10 instead of keeping it.
    ASSERT_TRUE(hive_->SetValue(kSettingsKey, "HANG_RECOVERY_SECONDS", REG_DWORD,
                                {0xFF, 0xFF, 0xFF, 0xFF}, true));
    ASSERT_TRUE(hive_->SetValue(kSettingsKey, "END_SESSION_BUTTON", REG_DWORD, {1, 0, 0, 0}, true));
    // Text that is not a number makes the load use the default of 30.
    ASSERT_TRUE(reg_.SaveRunSetting(kSettingsKey, "IDLE_WARNING_SECONDS", "soon"));
    const VisitorSessionSettings s = LoadVisitorSessionSettings(reg_);
    EXPECT_EQ(s.idleResetSeconds, 5);
    EXPECT_EQ(s.hangRecoverySeconds, 10);
    EXPECT_TRUE(s.endSessionButton);
    EXPECT_EQ(s.idleWarningSeconds, 30);
}

// A clock the test moves by hand.
struct FakeClock {
    IdleCountdown::Clock::time_point now{};
    // The lambda captures this, so the FakeClock must outlive every IdleCountdown given the
    // function, and moving the clock is seen by all of them.
    IdleCountdown::Now Function() {
        return [this] { return now; };
    }
};

TEST(IdleCountdownTest, CountsDownAfterInputAndInputCancels) {
    FakeClock clock;
    // Idle time 60 seconds, with the warning shown for the last 10 of them.
    IdleCountdown countdown(60, 10, clock.Function());
    using Phase = IdleCountdown::Phase;
    // Nobody has touched the kiosk yet: nothing to end.
    clock.now += 10min;
    // Time only counts from the first Input, so ten idle minutes before it still report waiting.
    EXPECT_EQ(countdown.Poll().phase, Phase::kWaiting);

    countdown.Input();
    // Traced from the Input: at 49.999 s still waiting; at exactly 50 s the warning starts with 10
    // left; secondsLeft rounds up, so 50.001 s still shows 10, 51 s shows 9 and 59.999 s shows 1;
    // at exactly 60 s the session has expired. Outside the warning, secondsLeft is 0.
    struct Step {
        std::chrono::milliseconds advance;
        Phase phase;
        int secondsLeft;
    } steps[] = {
        {49s, Phase::kWaiting, 0},   {999ms, Phase::kWaiting, 0}, {1ms, Phase::kWarning, 10},
        {1ms, Phase::kWarning, 10},  {999ms, Phase::kWarning, 9}, {8000ms, Phase::kWarning, 1},
        {999ms, Phase::kWarning, 1}, {1ms, Phase::kExpired, 0},
    };
    for (const Step& s : steps) {
        clock.now += s.advance;
        const IdleCountdown::State state = countdown.Poll();
        EXPECT_EQ(state.phase, s.phase) << (clock.now.time_since_epoch() / 1ms);
        EXPECT_EQ(state.secondsLeft, s.secondsLeft) << (clock.now.time_since_epoch() / 1ms);
    }
    // Input during the warning starts the time again.
    countdown.Input();
    clock.now += 55s;
    EXPECT_EQ(countdown.Poll().phase, Phase::kWarning);
    countdown.Input();
    EXPECT_EQ(countdown.Poll().phase, Phase::kWaiting);
    // After the session ended, no time counts until the next visitor's input.
    countdown.SessionEnded();
    clock.now += 1h;
    EXPECT_EQ(countdown.Poll().phase, Phase::kWaiting);
    countdown.Input();
    clock.now += 60s;
    EXPECT_EQ(countdown.Poll().phase, Phase::kExpired);
}

TEST(IdleCountdownTest, OffAndWarningLongerThanIdle) {
    FakeClock clock;
    // An idle time of 0 turns the countdown off: Enabled is false and Poll reports kOff however
    // much time passes.
    IdleCountdown off(0, 30, clock.Function());
    off.Input();
    clock.now += 24h;
    EXPECT_FALSE(off.Enabled());
    EXPECT_EQ(off.Poll().phase, IdleCountdown::Phase::kOff);

    // A warning longer than the idle time warns from the first moment.
    IdleCountdown shortIdle(5, 30, clock.Function());
    // The warning is capped to the idle time, so it starts at once with 5 seconds left, not 30.
    shortIdle.Input();
    const IdleCountdown::State state = shortIdle.Poll();
    EXPECT_EQ(state.phase, IdleCountdown::Phase::kWarning);
    EXPECT_EQ(state.secondsLeft, 5);

    // No warning at all: straight from waiting to expired.
    IdleCountdown noWarning(5, 0, clock.Function());
    noWarning.Input();
    // With a warning of 0 there is no warning phase; expiry comes at exactly 5000 ms.
    clock.now += 4999ms;
    EXPECT_EQ(noWarning.Poll().phase, IdleCountdown::Phase::kWaiting);
    clock.now += 1ms;
    EXPECT_EQ(noWarning.Poll().phase, IdleCountdown::Phase::kExpired);
}

// The temporary stream creates or overwrites the file and closes it at the end of the statement.
void Touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

TEST(ClearFolderContentsTest, RemovesFilesAndFoldersButNoLinkTargetNorTheFolder) {
    test::TempDir dir;
    const fs::path downloads = dir / "downloads";
    const fs::path outside = dir / "outside";
    fs::create_directories(downloads / "sub" / "deeper");
    fs::create_directories(outside / "folder");
    Touch(outside / "secret.txt");
    Touch(outside / "folder" / "inner.txt");
    Touch(downloads / "a.pdf");
    Touch(downloads / ".hidden");
    Touch(downloads / "sub" / "b.txt");
    Touch(downloads / "sub" / "deeper" / "c.txt");
    // Links out of the folder, at the top and inside a subfolder.
    fs::create_symlink(outside / "secret.txt", downloads / "link-to-file");
    fs::create_directories(downloads / "with-link");
    fs::create_directory_symlink(outside / "folder", downloads / "with-link" / "link-to-folder");

    // Every ordinary file and folder goes, hidden ones included. A symbolic link is deleted
    // neither itself nor through its target, and a folder holding such a link survives because it
    // cannot be emptied.
    EXPECT_EQ(ClearFolderContents(downloads), 0);

    EXPECT_TRUE(fs::is_directory(downloads));
    EXPECT_FALSE(fs::exists(downloads / "a.pdf"));
    EXPECT_FALSE(fs::exists(downloads / ".hidden"));
    EXPECT_FALSE(fs::exists(downloads / "sub"));
    // The links stay, with the folder that holds one; what they point to is untouched.
    EXPECT_TRUE(fs::is_symlink(downloads / "link-to-file"));
    EXPECT_TRUE(fs::is_symlink(downloads / "with-link" / "link-to-folder"));
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
    EXPECT_TRUE(fs::exists(outside / "folder" / "inner.txt"));
}

TEST(ClearFolderContentsTest, MissingFolderAndFolderGivenThroughALink) {
    test::TempDir dir;
    // A missing folder and an empty path are not errors; both return 0 like a successful clear.
    EXPECT_EQ(ClearFolderContents(dir / "missing"), 0);
    EXPECT_EQ(ClearFolderContents(""), 0);
    // The download folder itself may be a link the administrator set up: its files go,
    // the link stays.
    fs::create_directories(dir / "real");
    Touch(dir / "real" / "f.txt");
    fs::create_directory_symlink(dir / "real", dir / "downloads");
    // The link is followed to reach the files, but the link itself is not removed.
    EXPECT_EQ(ClearFolderContents(dir / "downloads"), 0);
    EXPECT_FALSE(fs::exists(dir / "real" / "f.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "downloads"));
}

TEST(IdleNoticeTextTest, SaysTheSecondsLeft) {
    EXPECT_EQ(IdleNoticeText(5),
              "Are you still there? This session ends in 5 seconds. Touch the screen or press "
              "a key to continue.");
    // One second uses the singular word.
    EXPECT_NE(IdleNoticeText(1).find("ends in 1 second."), std::string::npos);
}

}  // namespace
}  // namespace vz
