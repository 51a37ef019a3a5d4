/*
 * Tests the kiosk's administrator password and home URL as kept in a settings hive file inside a
 * per-test temporary folder. SetUp points the settings store at that folder's hive and TearDown
 * points it back at the plain default name. Restart names another file and then the same one
 * again, so the store takes the file up as if newly started. Several tests overwrite the hive, and
 * sometimes its ".lastgood" copy, with bytes that are not a hive, and check that the login stays
 * closed, that writes reach neither file, and that a surviving copy is read instead.
 */
#include "kiosk/Timers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "core/CRegSettings.h"
#include "core/modMain.h"

namespace vz {
namespace {

class TimersTest : public ::testing::Test {
  protected:
    // Each test gets a hive of its own, so a password stored by one test is never seen by the
    // next.
    void SetUp() override { SetSettingsHiveFile(dir_ / "hklm.sqlite"); }
    void TearDown() override { SetSettingsHiveFile("hklm.sqlite"); }

    std::string StoredPassword() {
        // "<absent>" comes back only when PASSWORD has no value at all, which tells a missing
        // setting from an empty one.
        return Settings().GetRunSetting(kSettingsKey, "PASSWORD", "<absent>");
    }

    // The kiosk starting anew on the same settings file.
    void Restart() {
        // Switching to a different file first makes the second call a real change of file rather
        // than a repeat of the current one.
        SetSettingsHiveFile(dir_ / "elsewhere.sqlite");
        SetSettingsHiveFile(dir_ / "hklm.sqlite");
    }

    // Overwrites a file in place, as a visitor with write access to it could.
    static void Overwrite(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string ReadBytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Content the store cannot read as a hive; tests compare files against it to prove nothing was
    // written over them.
    const std::string garbage_ = std::string(5000, '\x5A') + "not a hive";

    test::TempDir dir_;
};

TEST_F(TimersTest, FactoryPasswordWorksWhileNothingIsStored) {
    // While PASSWORD is unset the factory default is in force, compared case by case, and an empty
    // entry never matches.
    EXPECT_EQ(FactoryAdminPassword(), "pluvialmarshgate");
    EXPECT_TRUE(IsDefaultAdminPassword());
    EXPECT_TRUE(CheckAdminPassword("pluvialmarshgate"));
    EXPECT_FALSE(CheckAdminPassword("PluvialMarshgate"));
    EXPECT_FALSE(CheckAdminPassword(""));
    EXPECT_EQ(StoredPassword(), "<absent>") << "checking the default must not store anything";
}

TEST_F(TimersTest, ANewPasswordIsStoredOnlyAsAHash) {
    ASSERT_TRUE(SaveAdminPassword("secret6"));
    const std::string stored = StoredPassword();
    EXPECT_TRUE(IsPasswordHash(stored)) << stored;
    EXPECT_EQ(stored.find("secret6"), std::string::npos);
    EXPECT_FALSE(IsDefaultAdminPassword());
    EXPECT_TRUE(CheckAdminPassword("secret6"));
    EXPECT_FALSE(CheckAdminPassword("Secret6"));
    EXPECT_FALSE(CheckAdminPassword("pluvialmarshgate"));
    // A correct entry against an existing hash leaves the stored hash exactly as it was.
    EXPECT_EQ(StoredPassword(), stored);
}

// The plain value stays until the right password is typed once; from then on a hash is stored and
// still accepts the same password.
TEST_F(TimersTest, PlainTextFromAnOlderInstallIsReplacedOnTheFirstCorrectEntry) {
    ASSERT_TRUE(Settings().SaveRunSetting(kSettingsKey, "PASSWORD", "oldpass"));
    EXPECT_FALSE(IsDefaultAdminPassword());
    EXPECT_FALSE(CheckAdminPassword("oldpas"));
    EXPECT_EQ(StoredPassword(), "oldpass") << "a wrong entry changes nothing";
    EXPECT_TRUE(CheckAdminPassword("oldpass"));
    EXPECT_TRUE(IsPasswordHash(StoredPassword()));
    EXPECT_TRUE(CheckAdminPassword("oldpass"));
}

// After a plain default is rehashed, the hash is still recognised as the default.
TEST_F(TimersTest, ADefaultPasswordStoredInPlainTextStillCountsAsDefault) {
    ASSERT_TRUE(Settings().SaveRunSetting(kSettingsKey, "PASSWORD", "pluvialmarshgate"));
    EXPECT_TRUE(IsDefaultAdminPassword());
    EXPECT_TRUE(CheckAdminPassword("pluvialmarshgate"));
    EXPECT_TRUE(IsPasswordHash(StoredPassword()));
    EXPECT_TRUE(IsDefaultAdminPassword());
}

TEST_F(TimersTest, DefaultUrl) {
    EXPECT_EQ(GetDefaultUrl(), KioskHomeUrl());
    EXPECT_NE(KioskHomeUrl().find("kestralwick"), std::string::npos);
    // The URL is stored verbatim, blanks included; the empty and all-blank saves that follow are
    // ignored.
    SaveDefaultUrl("  http://127.0.0.1:8080/ ");
    EXPECT_EQ(GetDefaultUrl(), "  http://127.0.0.1:8080/ ");
    SaveDefaultUrl("");
    SaveDefaultUrl("   ");
    EXPECT_EQ(GetDefaultUrl(), "  http://127.0.0.1:8080/ ");
}

TEST_F(TimersTest, ADamagedSettingsFileWithoutCopyKeepsTheLoginClosed) {
    Overwrite(dir_ / "hklm.sqlite", garbage_);
    Restart();
    // With no readable hive and no copy, every login check fails and the password cannot be
    // changed.
    EXPECT_FALSE(IsDefaultAdminPassword()) << "the change dialog would show the factory password";
    for (const std::string typed : {"pluvialmarshgate", "", "secret6"}) {
        EXPECT_FALSE(CheckAdminPassword(typed)) << typed;
    }
    EXPECT_FALSE(SaveAdminPassword("another1"));
    EXPECT_EQ(GetDefaultUrl(), KioskHomeUrl());
    SaveDefaultUrl("http://127.0.0.1:8080/");
    // Neither the damaged file is rewritten nor a copy created from it.
    EXPECT_EQ(ReadBytes(dir_ / "hklm.sqlite"), garbage_);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "hklm.sqlite.lastgood"));
}

TEST_F(TimersTest, ADamagedSettingsFileWithACopyRunsFromTheCopy) {
    ASSERT_TRUE(SaveAdminPassword("secret6"));
    SaveDefaultUrl("http://127.0.0.1:8080/");
    // The saves above have left a ".lastgood" copy; after the damage, reads come from it while
    // every write is refused, so neither file changes.
    const std::string copy = ReadBytes(dir_ / "hklm.sqlite.lastgood");
    Overwrite(dir_ / "hklm.sqlite", garbage_);
    Restart();
    EXPECT_FALSE(IsDefaultAdminPassword());
    EXPECT_TRUE(CheckAdminPassword("secret6"));
    EXPECT_FALSE(CheckAdminPassword("pluvialmarshgate"));
    EXPECT_EQ(GetDefaultUrl(), "http://127.0.0.1:8080/");
    EXPECT_FALSE(SaveAdminPassword("another1"));
    SaveDefaultUrl("http://elsewhere.example/");
    EXPECT_EQ(GetDefaultUrl(), "http://127.0.0.1:8080/");
    EXPECT_EQ(ReadBytes(dir_ / "hklm.sqlite"), garbage_);
    EXPECT_EQ(ReadBytes(dir_ / "hklm.sqlite.lastgood"), copy);
}

TEST_F(TimersTest, DamageFoundWhileRunningDoesNotOpenTheLoginToTheFactoryPassword) {
    // Nothing stored yet: the factory password is in force, and the kiosk is running.
    SaveDefaultUrl("http://127.0.0.1:8080/");
    ASSERT_TRUE(CheckAdminPassword("pluvialmarshgate"));
    // Both files overwritten under the running kiosk.
    Overwrite(dir_ / "hklm.sqlite", garbage_);
    Overwrite(dir_ / "hklm.sqlite.lastgood", garbage_);
    // Once both files are unreadable, even the factory password that worked a moment ago is
    // refused.
    EXPECT_FALSE(CheckAdminPassword("pluvialmarshgate"));
    EXPECT_FALSE(IsDefaultAdminPassword());
}

TEST_F(TimersTest, ADamagedSettingsFileIsReportedAtStartUp) {
    std::vector<std::pair<std::string, std::string>> boxes;
    SetMessageBoxHandler([&](const std::string& text, int, const std::string& title) {
        boxes.emplace_back(text, title);
        return mb::kIdOk;
    });
    SaveDefaultUrl("http://127.0.0.1:8080/");
    Restart();
    // An intact file gives no report and no message box.
    EXPECT_FALSE(ReportDamagedSettings());
    EXPECT_TRUE(boxes.empty());

    Overwrite(dir_ / "hklm.sqlite", garbage_);
    std::filesystem::remove(dir_ / "hklm.sqlite.lastgood");
    Restart();
    EXPECT_TRUE(ReportDamagedSettings());
    // The handler is cleared before the assertions, since a failing ASSERT would leave it holding
    // a reference to the local vector.
    SetMessageBoxHandler(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Settings file damaged");
    EXPECT_NE(boxes[0].first.find((dir_ / "hklm.sqlite").string()), std::string::npos);
    EXPECT_NE(boxes[0].first.find("The administrator login stays closed."), std::string::npos)
        << boxes[0].first;
}

// A hive in a folder that does not exist cannot be damaged, only absent: the default opens, but a
// change cannot be saved.
TEST(TimersNoRights, TheDefaultPasswordOpensAndAChangeReportsFailure) {
    SetSettingsHiveFile("/nonexistent-folder-for-vz/hklm.sqlite");
    EXPECT_TRUE(IsDefaultAdminPassword());
    EXPECT_TRUE(CheckAdminPassword("pluvialmarshgate"));
    EXPECT_FALSE(SaveAdminPassword("another1"));
    EXPECT_EQ(GetDefaultUrl(), KioskHomeUrl());
    // No fixture runs here, so the default file name is restored by hand.
    SetSettingsHiveFile("hklm.sqlite");
}

}  // namespace
}  // namespace vz

#include <sstream>

#include "core/RegCommand.h"

namespace vz {
namespace {

TEST_F(TimersTest, RegQueryShowsTheHashNeverThePassword) {
    ASSERT_TRUE(SaveAdminPassword("secret6"));
    Hive hive(dir_ / "hklm.sqlite");
    std::ostringstream out, err;
    std::istringstream in;
    ASSERT_EQ(
        RunRegCommand(hive,
                      {"query", "HKLM\\Software\\Kestralwick\\KestralwickTimer", "/v", "PASSWORD"},
                      out, err, in),
        0);
    // The line follows the query output layout, and the value starts with the argon2id hash
    // prefix.
    EXPECT_NE(out.str().find("    PASSWORD    REG_SZ    $argon2id$"), std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("secret6"), std::string::npos);
}

}  // namespace
}  // namespace vz
