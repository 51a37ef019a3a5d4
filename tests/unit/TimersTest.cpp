#include "kiosk/Timers.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "core/CRegSettings.h"

namespace vz {
namespace {

class TimersTest : public ::testing::Test {
  protected:
    void SetUp() override { SetSettingsHiveFile(dir_ / "hklm.sqlite"); }
    void TearDown() override { SetSettingsHiveFile("hklm.sqlite"); }

    std::string StoredPassword() {
        return Settings().GetRunSetting(kSettingsKey, "PASSWORD", "<absent>");
    }

    test::TempDir dir_;
};

TEST_F(TimersTest, FactoryPasswordWorksWhileNothingIsStored) {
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
    EXPECT_EQ(StoredPassword(), stored);
}

TEST_F(TimersTest, PlainTextFromAnOlderInstallIsReplacedOnTheFirstCorrectEntry) {
    ASSERT_TRUE(Settings().SaveRunSetting(kSettingsKey, "PASSWORD", "oldpass"));
    EXPECT_FALSE(IsDefaultAdminPassword());
    EXPECT_FALSE(CheckAdminPassword("oldpas"));
    EXPECT_EQ(StoredPassword(), "oldpass") << "a wrong entry changes nothing";
    EXPECT_TRUE(CheckAdminPassword("oldpass"));
    EXPECT_TRUE(IsPasswordHash(StoredPassword()));
    EXPECT_TRUE(CheckAdminPassword("oldpass"));
}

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
    SaveDefaultUrl("  http://127.0.0.1:8080/ ");
    EXPECT_EQ(GetDefaultUrl(), "  http://127.0.0.1:8080/ ");
    SaveDefaultUrl("");
    SaveDefaultUrl("   ");
    EXPECT_EQ(GetDefaultUrl(), "  http://127.0.0.1:8080/ ");
}

TEST(TimersNoRights, TheDefaultPasswordOpensAndAChangeReportsFailure) {
    SetSettingsHiveFile("/nonexistent-folder-for-vz/hklm.sqlite");
    EXPECT_TRUE(IsDefaultAdminPassword());
    EXPECT_TRUE(CheckAdminPassword("pluvialmarshgate"));
    EXPECT_FALSE(SaveAdminPassword("another1"));
    EXPECT_EQ(GetDefaultUrl(), KioskHomeUrl());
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
    EXPECT_NE(out.str().find("    PASSWORD    REG_SZ    $argon2id$"), std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("secret6"), std::string::npos);
}

}  // namespace
}  // namespace vz
