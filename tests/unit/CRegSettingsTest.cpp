/*
 * Tests CRegSettings at the byte level against a Hive kept in a file. The fixture gives each test
 * a fresh hive in a temporary folder. Raw writes bytes straight into the hive, so reads can be
 * checked against exact stored data. Strings are stored with a terminating NUL and read with
 * Windows-1252 decoding, DWORDs are stored as four little-endian bytes, and application keys are
 * built from the company and application names. A hive in an unreachable folder checks that reads
 * fall back to defaults and writes return false.
 */
#include "core/CRegSettings.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "core/BuildSettings.h"

namespace vz {
namespace {

constexpr const char* kKey = "Software\\Kestralwick\\KestralwickTimer";

class CRegSettingsTest : public ::testing::Test {
  protected:
    // Member order matters: dir_ must exist before hive_ opens its file inside it, and reg_ is
    // built from hive_.
    test::TempDir dir_;
    std::shared_ptr<Hive> hive_ = std::make_shared<Hive>(dir_ / "hklm.sqlite");
    CRegSettings reg_{hive_};

    void Raw(const std::string& name, std::uint32_t type, const Bytes& data) {
        ASSERT_TRUE(hive_->SetValue(kKey, name, type, data));
    }
};

TEST_F(CRegSettingsTest, StringsAreStoredWithOneNulAndReadBack) {
    EXPECT_TRUE(reg_.SaveRunSetting(kKey, "URL_DEFALT", "http://x/"));
    auto raw = hive_->QueryValue(kKey, "URL_DEFALT");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, REG_SZ);
    // The stored data is the nine characters followed by a single zero byte.
    EXPECT_EQ(raw->data, (Bytes{'h', 't', 't', 'p', ':', '/', '/', 'x', '/', 0}));
    EXPECT_EQ(reg_.GetRunSetting(kKey, "URL_DEFALT", "d"), "http://x/");
}

TEST_F(CRegSettingsTest, ByteLevelStringRules) {
    struct Case {
        const char* name;
        Bytes data;
        std::string expected;
    } cases[] = {
        {"one NUL reads as empty, not as the default", {0}, ""},
        {"zero length reads as the default", {}, "DEFAULT"},
        {"no NUL loses the last character", {'a', 'b', 'c'}, "ab"},
        {"two NULs keep one", {'a', 0, 0}, std::string("a\0", 2)},
        {"Windows-1252 bytes are decoded", {'c', 'a', 'f', 0xE9, 0}, "caf\xC3\xA9"},
        {"a DWORD read as text is not type-checked", {'1', '2', '3', '4'}, "123"},
    };
    // Every case overwrites the same value V. The reader drops the last byte as the terminator
    // whatever it holds, so {a,b,c} reads as "ab" and {a,0,0} keeps one NUL. Only a zero-length
    // value falls back to the default.
    for (const auto& c : cases) {
        Raw("V", REG_SZ, c.data);
        EXPECT_EQ(reg_.GetRunSetting(kKey, "V", "DEFAULT"), c.expected) << c.name;
    }
}

TEST_F(CRegSettingsTest, MissingKeyOrValueGivesTheDefault) {
    EXPECT_EQ(reg_.GetRunSetting(kKey, "PASSWORD", "pw"), "pw");
    Raw("Other", REG_SZ, {'x', 0});
    EXPECT_EQ(reg_.GetRunSetting(kKey, "PASSWORD", "pw"), "pw");
    EXPECT_EQ(reg_.GetSettingDWORD(kKey, "N", 42), 42);
}

// The name "*" stands for the key's unnamed default value, which is stored under the empty name.
TEST_F(CRegSettingsTest, StarNamesTheDefaultValue) {
    EXPECT_TRUE(reg_.SaveRunSetting(kKey, "*", "dflt"));
    EXPECT_EQ(hive_->QueryValue(kKey, "")->data, (Bytes{'d', 'f', 'l', 't', 0}));
    EXPECT_EQ(reg_.GetRunSetting(kKey, "*"), "dflt");
    EXPECT_TRUE(reg_.DeleteRunSetting(kKey, "*"));
    EXPECT_FALSE(hive_->QueryValue(kKey, ""));
}

// Application keys are Software\<company>\<app>, plus \<section> when one is given. Both names are
// trimmed, and an empty name falls back to build::kProductName or to Kestralwick.
TEST_F(CRegSettingsTest, ApplicationRelativeKeysFollowCompanyAndAppName) {
    reg_.AppName("  KestralwickTimer  ");
    EXPECT_EQ(reg_.AppName(), "KestralwickTimer");
    EXPECT_TRUE(reg_.SaveSetting("", "PASSWORD", "p"));
    EXPECT_EQ(reg_.GetRunSetting(kKey, "PASSWORD"), "p");
    EXPECT_TRUE(reg_.SaveSetting("Sub", "A", "1"));
    EXPECT_EQ(reg_.GetRunSetting(std::string(kKey) + "\\Sub", "A"), "1");

    reg_.AppName("");
    EXPECT_EQ(reg_.AppName(), build::kProductName);
    EXPECT_EQ(reg_.GetSetting("", "PASSWORD", "none"), "none");
    EXPECT_TRUE(reg_.SaveSetting("", "X", "y"));
    EXPECT_EQ(
        hive_->QueryValue(std::string("Software\\Kestralwick\\") + build::kProductName, "X")->data,
        (Bytes{'y', 0}));

    reg_.Company(" Other ");
    EXPECT_EQ(reg_.Company(), "Other");
    reg_.Company("");
    EXPECT_EQ(reg_.Company(), "Kestralwick");
}

TEST_F(CRegSettingsTest, DwordsAreFourLittleEndianBytes) {
    // -2 is stored as its 32-bit two's complement 0xFFFFFFFE, lowest byte first.
    EXPECT_TRUE(reg_.SaveSettingDWORD(kKey, "N", -2));
    auto raw = hive_->QueryValue(kKey, "N");
    EXPECT_EQ(raw->type, REG_DWORD);
    EXPECT_EQ(raw->data, (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(reg_.GetSettingDWORD(kKey, "N"), -2);
    Raw("Short", REG_BINARY, {0x34, 0x12});
    // Data shorter than four bytes is read with the missing high bytes as zero, so 34 12 gives
    // 0x1234. Five bytes are rejected and the default comes back.
    EXPECT_EQ(reg_.GetSettingDWORD(kKey, "Short", 7), 0x1234);
    Raw("Long", REG_BINARY, {1, 2, 3, 4, 5});
    EXPECT_EQ(reg_.GetSettingDWORD(kKey, "Long", 7), 7);
}

TEST_F(CRegSettingsTest, PoliciesGoUnderTheExplorerKeyWhateverTheSection) {
    // The section argument is ignored. 0x3FFFFFF lands under the fixed Explorer policies key as FF
    // FF FF 03, lowest byte first.
    EXPECT_TRUE(reg_.SaveSettingPoliciesDWORD("Software\\Anything", "NoDrives", 0x3FFFFFF));
    EXPECT_FALSE(hive_->KeyExists("Software\\Anything"));
    auto raw = hive_->QueryValue("Software\\Microsoft\\Windows\\CurrentVersion\\policies\\Explorer",
                                 "NoDrives");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->data, (Bytes{0xFF, 0xFF, 0xFF, 0x03}));
}

TEST_F(CRegSettingsTest, DeleteRunSetting) {
    const std::string run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    // An empty value name does nothing and reports success, while deleting a value that is absent
    // reports false.
    EXPECT_TRUE(reg_.DeleteRunSetting(run, ""));  // nothing named, nothing done
    EXPECT_FALSE(reg_.DeleteRunSetting(run, "vavivizodure"));
    EXPECT_TRUE(reg_.SaveRunSetting(run, "vavivizodure", "/opt/vz/vavivizodure"));
    EXPECT_TRUE(reg_.DeleteRunSetting(run, "vavivizodure"));
    EXPECT_FALSE(reg_.DeleteRunSetting(run, "vavivizodure"));
}

TEST_F(CRegSettingsTest, DeleteSettingDeletesValuesOrLeafSubkeys) {
    reg_.AppName("KestralwickTimer");
    // Without a value name, DeleteSetting removes a subkey of the application key, and only when
    // that subkey has no subkeys of its own. With a value name, it removes that value.
    EXPECT_FALSE(reg_.DeleteSetting("Sub"));  // the application key does not exist yet
    reg_.SaveSetting("Sub\\Deeper", "A", "1");
    reg_.SaveSetting("Sub", "A", "1");
    EXPECT_TRUE(reg_.DeleteSetting("Sub", "A"));
    EXPECT_FALSE(reg_.DeleteSetting("Sub", "A"));
    EXPECT_FALSE(reg_.DeleteSetting("Sub"));  // it still has a subkey
    EXPECT_TRUE(reg_.DeleteSetting("Sub\\Deeper"));
    EXPECT_TRUE(reg_.DeleteSetting("Sub"));
    EXPECT_FALSE(hive_->KeyExists(std::string(kKey) + "\\Sub"));
    // An empty section names the application key itself, and deleting it gives false here.
    EXPECT_FALSE(reg_.DeleteSetting(""));
}

TEST_F(CRegSettingsTest, GetAllSettingsListsStringValuesOnly) {
    reg_.AppName("KestralwickTimer");
    EXPECT_FALSE(reg_.GetAllSettings(""));
    reg_.SaveSettingDWORD(kKey, "N", 1);
    EXPECT_FALSE(reg_.GetAllSettings("")) << "a key with only DWORD values gives nothing";
    reg_.SaveSetting("", "B", "2");
    reg_.SaveSetting("", "A", "1");
    // Rows come back as name and value pairs in the order they were written, B before A, not
    // sorted. DWORD values are left out.
    auto rows = reg_.GetAllSettings("");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0], (std::array<std::string, 2>{"B", "2"}));
    EXPECT_EQ((*rows)[1], (std::array<std::string, 2>{"A", "1"}));
}

TEST(CRegSettingsNoRights, ReadsGiveDefaultsAndWritesGiveFalse) {
    // The folder does not exist, so the hive can be neither opened nor created.
    CRegSettings reg(std::make_shared<Hive>("/nonexistent-folder-for-vz/hklm.sqlite"));
    EXPECT_EQ(reg.GetRunSetting(kKey, "PASSWORD", "dflt"), "dflt");
    EXPECT_EQ(reg.GetSettingDWORD(kKey, "N", 5), 5);
    EXPECT_FALSE(reg.SaveRunSetting(kKey, "PASSWORD", "x"));
    EXPECT_FALSE(reg.SaveSettingDWORD(kKey, "N", 1));
    EXPECT_FALSE(reg.SaveSettingPoliciesDWORD("", "NoDrives", 1));
    EXPECT_FALSE(reg.DeleteRunSetting(kKey, "PASSWORD"));
    EXPECT_FALSE(reg.GetAllSettings(""));
}

}  // namespace
}  // namespace vz
