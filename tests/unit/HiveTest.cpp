#include "core/Hive.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "TempDir.h"

namespace vz {
namespace {

Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(HiveTest, ValuesKeepTypeAndRawBytesAcrossInstances) {
    test::TempDir dir;
    {
        Hive hive(dir / "h.sqlite");
        ASSERT_TRUE(hive.SetValue("Software\\A\\B", "Text", REG_SZ, B(std::string("ab\0c", 4))));
        ASSERT_TRUE(hive.SetValue("Software\\A\\B", "Empty", REG_SZ, {}));
        ASSERT_TRUE(hive.SetValue("Software\\A\\B", "", REG_DWORD, {1, 2, 3, 4}));
    }
    Hive again(dir / "h.sqlite");
    auto text = again.QueryValue("software\\a\\b", "TEXT");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->name, "Text");
    EXPECT_EQ(text->type, REG_SZ);
    EXPECT_EQ(text->data, B(std::string("ab\0c", 4)));
    auto empty = again.QueryValue("Software\\A\\B", "Empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->data.empty());
    auto values = again.EnumValues("Software\\A\\B");
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ((*values)[2].name, "");
    EXPECT_EQ((*values)[2].data, (Bytes{1, 2, 3, 4}));
}

TEST(HiveTest, KeysAreCaseInsensitiveAndKeepTheirFirstCase) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    ASSERT_TRUE(hive.CreateKey("Software\\Kestralwick\\KestralwickTimer"));
    ASSERT_TRUE(hive.SetValue("SOFTWARE\\KESTRALWICK\\KESTRALWICKTIMER", "x", REG_SZ, B("1")));
    EXPECT_EQ(hive.StoredKeyPath("software\\kestralwick\\kestralwicktimer"),
              "Software\\Kestralwick\\KestralwickTimer");
    ASSERT_TRUE(hive.SetValue("Software\\Kestralwick\\KestralwickTimer", "X", REG_SZ, B("2")));
    auto values = hive.EnumValues("Software\\Kestralwick\\KestralwickTimer");
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ((*values)[0].name, "x");  // an overwrite keeps the name's case
    EXPECT_EQ((*values)[0].data, B("2"));
    EXPECT_EQ(hive.EnumSubkeys("SOFTWARE"), (std::vector<std::string>{"Kestralwick"}));
    EXPECT_EQ(hive.EnumSubkeys(""), (std::vector<std::string>{"Software"}));
}

TEST(HiveTest, KeyPathsAreNormalized) {
    EXPECT_EQ(Hive::NormalizeKey("\\Software\\A\\"), "Software\\A");
    EXPECT_EQ(Hive::NormalizeKey(""), "");
    EXPECT_EQ(Hive::NormalizeKey("\\"), "");
    EXPECT_FALSE(Hive::NormalizeKey("Software\\\\A"));
}

TEST(HiveTest, DeleteKeyRefusesSubkeysAndDeleteTreeTakesAll) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    ASSERT_TRUE(hive.SetValue("S\\A\\B", "v", REG_SZ, B("1")));
    ASSERT_TRUE(hive.SetValue("S\\A", "v", REG_SZ, B("1")));
    ASSERT_TRUE(hive.SetValue("S\\A_", "v", REG_SZ, B("1")));  // a LIKE wildcard in a sibling
    EXPECT_FALSE(hive.DeleteKey("S\\A"));
    EXPECT_TRUE(hive.DeleteKey("S\\A\\B"));
    EXPECT_FALSE(hive.DeleteKey("S\\A\\B"));
    ASSERT_TRUE(hive.SetValue("S\\A\\B\\C", "v", REG_SZ, B("1")));
    EXPECT_TRUE(hive.DeleteTree("s\\a"));
    EXPECT_FALSE(hive.KeyExists("S\\A"));
    EXPECT_FALSE(hive.KeyExists("S\\A\\B\\C"));
    EXPECT_FALSE(hive.QueryValue("S\\A\\B\\C", "v"));
    EXPECT_TRUE(hive.QueryValue("S\\A_", "v"));
    EXPECT_FALSE(hive.DeleteTree("S\\A"));
    EXPECT_FALSE(hive.DeleteKey(""));
}

TEST(HiveTest, DeleteValueNeedsTheValue) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    ASSERT_TRUE(hive.SetValue("K", "v", REG_SZ, B("1")));
    EXPECT_FALSE(hive.DeleteValue("K", "w"));
    EXPECT_FALSE(hive.DeleteValue("Missing", "v"));
    EXPECT_TRUE(hive.DeleteValue("k", "V"));
    EXPECT_FALSE(hive.QueryValue("K", "v"));
    EXPECT_TRUE(hive.KeyExists("K"));
}

TEST(HiveTest, SetValueWithoutCreateNeedsTheKey) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    EXPECT_FALSE(hive.SetValue("K", "v", REG_SZ, B("1"), false));
    ASSERT_TRUE(hive.CreateKey("K"));
    EXPECT_TRUE(hive.SetValue("K", "v", REG_SZ, B("1"), false));
}

TEST(HiveTest, ReadingAMissingHiveFindsNothingAndCreatesNoFile) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    EXPECT_FALSE(hive.QueryValue("K", "v"));
    EXPECT_FALSE(hive.KeyExists("K"));
    EXPECT_TRUE(hive.KeyExists(""));
    ASSERT_TRUE(hive.EnumValues(""));
    EXPECT_TRUE(hive.EnumValues("")->empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "h.sqlite"));
}

TEST(HiveTest, AFileThatIsNoHiveBehavesAsARegistryWithoutRights) {
    test::TempDir dir;
    std::ofstream(dir / "h.sqlite") << "this is not a database, just some text that is long enough";
    Hive hive(dir / "h.sqlite");
    EXPECT_FALSE(hive.QueryValue("K", "v"));
    EXPECT_FALSE(hive.SetValue("K", "v", REG_SZ, B("1")));
    EXPECT_FALSE(hive.CreateKey("K"));
}

TEST(HiveTest, AReadOnlyHiveCanBeReadButNotWritten) {
    if (geteuid() == 0) {
        // root ignores file modes; simulate "no rights" with a hive in a missing folder,
        // which cannot be created either.
        Hive hive("/nonexistent-folder-for-vz/h.sqlite");
        EXPECT_FALSE(hive.SetValue("K", "v", REG_SZ, B("1")));
        EXPECT_FALSE(hive.QueryValue("K", "v"));
        return;
    }
    test::TempDir dir;
    {
        Hive hive(dir / "h.sqlite");
        ASSERT_TRUE(hive.SetValue("K", "v", REG_SZ, B("1")));
    }
    std::filesystem::permissions(dir / "h.sqlite", std::filesystem::perms::owner_read);
    std::filesystem::permissions(
        dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Hive hive(dir / "h.sqlite");
    EXPECT_TRUE(hive.QueryValue("K", "v"));
    EXPECT_FALSE(hive.SetValue("K", "v", REG_SZ, B("2")));
    EXPECT_EQ(hive.QueryValue("K", "v")->data, B("1"));
}

TEST(HiveTest, TwoInstancesWritingAtOnceLoseNothing) {
    test::TempDir dir;
    const auto file = dir / "h.sqlite";
    {
        Hive hive(file);
        ASSERT_TRUE(hive.CreateKey("K"));
    }
    constexpr int kWrites = 150;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Hive hive(file);
        int failures = 0;
        for (int i = 0; i < kWrites; ++i) {
            failures += !hive.SetValue("K", "child" + std::to_string(i), REG_SZ, B("c"));
        }
        _exit(failures == 0 ? 0 : 1);
    }
    Hive hive(file);
    int failures = 0;
    for (int i = 0; i < kWrites; ++i) {
        failures += !hive.SetValue("K\\Sub" + std::to_string(i % 7), "parent" + std::to_string(i),
                                   REG_SZ, B("p"));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Hive check(file);
    EXPECT_EQ(check.EnumValues("K")->size(), static_cast<std::size_t>(kWrites));
    EXPECT_EQ(check.EnumSubkeys("K")->size(), 7u);
}

}  // namespace
}  // namespace vz
