/*
 * Unit tests for Hive, a registry-style store of keys and typed values kept in one file, with each
 * test opening a fresh file in a temporary folder. The tests check lookups that ignore case but
 * keep the case first stored, path normalization, Windows-style size limits, the rules for
 * deleting keys and values, all-or-nothing batch writes, and reads from a missing, foreign or
 * read-only file. They also check two processes writing the same file at once. Several tests close
 * one Hive and open another on the same file, so the results must come from the file and not from
 * the first instance.
 */
#include "core/Hive.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "TempDir.h"

namespace vz {
namespace {

// Copies the text byte for byte into Bytes. A string built with an explicit length, such as
// std::string("ab\0c", 4), therefore keeps its embedded NUL.
Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(HiveTest, ValuesKeepTypeAndRawBytesAcrossInstances) {
    test::TempDir dir;
    {
        // The inner block destroys this Hive before the file is reopened below, so every later
        // check reads what was persisted.
        Hive hive(dir / "h.sqlite");
        // All four bytes must read back, so the hive may not stop at the NUL even for REG_SZ data.
        ASSERT_TRUE(hive.SetValue("Software\\A\\B", "Text", REG_SZ, B(std::string("ab\0c", 4))));
        ASSERT_TRUE(hive.SetValue("Software\\A\\B", "Empty", REG_SZ, {}));
        // The empty name is the key's default value, and it is stored and enumerated like any
        // other value.
        ASSERT_TRUE(hive.SetValue("Software\\A\\B", "", REG_DWORD, {1, 2, 3, 4}));
    }
    Hive again(dir / "h.sqlite");
    // The path and name are given in a different case, yet the stored name comes back as "Text",
    // spelled as it was first written.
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
    // The default value was written third and is expected third. A sort by name would put the
    // empty name first, so enumeration here follows write order.
    EXPECT_EQ((*values)[2].name, "");
    EXPECT_EQ((*values)[2].data, (Bytes{1, 2, 3, 4}));
}

TEST(HiveTest, KeysAreCaseInsensitiveAndKeepTheirFirstCase) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    ASSERT_TRUE(hive.CreateKey("Software\\Kestralwick\\KestralwickTimer"));
    // The upper-case path must find the key created above rather than create a second one.
    ASSERT_TRUE(hive.SetValue("SOFTWARE\\KESTRALWICK\\KESTRALWICKTIMER", "x", REG_SZ, B("1")));
    EXPECT_EQ(hive.StoredKeyPath("software\\kestralwick\\kestralwicktimer"),
              "Software\\Kestralwick\\KestralwickTimer");
    // "X" overwrites "x" because value names also compare without case, and the list keeps one
    // entry whose name is still "x".
    ASSERT_TRUE(hive.SetValue("Software\\Kestralwick\\KestralwickTimer", "X", REG_SZ, B("2")));
    auto values = hive.EnumValues("Software\\Kestralwick\\KestralwickTimer");
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ((*values)[0].name, "x");  // an overwrite keeps the name's case
    EXPECT_EQ((*values)[0].data, B("2"));
    EXPECT_EQ(hive.EnumSubkeys("SOFTWARE"), (std::vector<std::string>{"Kestralwick"}));
    // An empty path is the root, and subkeys are listed in their stored case.
    EXPECT_EQ(hive.EnumSubkeys(""), (std::vector<std::string>{"Software"}));
}

TEST(HiveTest, KeyPathsAreNormalized) {
    // Leading and trailing backslashes are dropped, so "" and "\" both mean the root. An empty
    // part between two backslashes makes the path invalid, and the optional comes back empty.
    EXPECT_EQ(Hive::NormalizeKey("\\Software\\A\\"), "Software\\A");
    EXPECT_EQ(Hive::NormalizeKey(""), "");
    EXPECT_EQ(Hive::NormalizeKey("\\"), "");
    EXPECT_FALSE(Hive::NormalizeKey("Software\\\\A"));
}

std::string Repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// "L\L\...": a key nested that many levels below the root.
std::string Nested(std::size_t levels) {
    return "L" + Repeat("\\L", levels - 1);
}

TEST(HiveTest, NamesKeepTheRegistryLimits) {
    // Each limit is tested at its edge and one past it: 255 characters per key part, 512 levels,
    // and 16383 characters per value name. Characters outside the BMP count as two UTF-16 units
    // each, so 128 of them make 256.
    const struct Case {
        const char* what;
        std::string key;
        std::string name;
        bool fits;
    } cases[] = {
        {"key part of 255 characters", "S\\" + std::string(255, 'k'), "v", true},
        {"key part of 256 characters", "S\\" + std::string(256, 'k'), "v", false},
        // Characters, not bytes, as Windows counts them: UTF-16 units.
        {"255 two-byte characters", "S\\" + Repeat("\xC3\xA9", 255), "v", true},
        {"128 characters outside the BMP", "S\\" + Repeat("\xF0\x9F\x98\x80", 128), "v", false},
        {"512 levels", Nested(512), "v", true},
        {"513 levels", Nested(513), "v", false},
        {"value name of 16383 characters", "S", std::string(16383, 'n'), true},
        {"value name of 16384 characters", "S", std::string(16384, 'n'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // Each case gets its own file, so keys from earlier cases cannot affect it.
        Hive hive(dir / "h.sqlite");
        // SetValue and QueryValue must both fail when either the key or the name is over a limit.
        EXPECT_EQ(hive.SetValue(c.key, c.name, REG_SZ, B("1")), c.fits);
        EXPECT_EQ(hive.QueryValue(c.key, c.name).has_value(), c.fits);
        // CreateKey depends on the key alone, so the value-name cases, whose key "S" fits, still
        // create their key.
        EXPECT_EQ(hive.CreateKey(c.key), !Hive::KeyLimitProblem(c.key));
        // The two static checks together must report a problem exactly for the cases that do not
        // fit.
        EXPECT_EQ(Hive::KeyLimitProblem(c.key).has_value() ||
                      Hive::ValueNameLimitProblem(c.name).has_value(),
                  !c.fits);
    }
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    // A key at the deepest allowed level can be created and listed, with no subkeys. One level
    // more is refused by CreateKey and by SetValue alike.
    ASSERT_TRUE(hive.CreateKey(Nested(512)));
    EXPECT_FALSE(hive.CreateKey(Nested(513)));
    EXPECT_FALSE(hive.SetValue(Nested(513), "v", REG_SZ, B("1")));
    EXPECT_EQ(hive.EnumSubkeys(Nested(512)), std::vector<std::string>{});

    // The exact messages are pinned, since callers may show them to users.
    EXPECT_EQ(Hive::KeyLimitProblem(Nested(513)), "the key is nested deeper than 512 levels");
    EXPECT_EQ(Hive::KeyLimitProblem("S\\" + std::string(256, 'k')),
              "a part of the key name is longer than 255 characters");
    EXPECT_EQ(Hive::ValueNameLimitProblem(std::string(16384, 'n')),
              "the value name is longer than 16383 characters");
}

// Only the parts that do not exist yet take the caller's case. Here "Software\Kestralwick" stays
// as first written, and "New\Deeper" is added in the given case.
TEST(HiveTest, NewKeysHangFromTheStoredCaseOfTheirFirstExistingParent) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    ASSERT_TRUE(hive.CreateKey("Software\\Kestralwick"));
    ASSERT_TRUE(hive.CreateKey("SOFTWARE\\KESTRALWICK\\New\\Deeper"));
    EXPECT_EQ(hive.StoredKeyPath("software\\kestralwick\\new\\deeper"),
              "Software\\Kestralwick\\New\\Deeper");
    EXPECT_EQ(hive.EnumSubkeys("Software\\Kestralwick"), (std::vector<std::string>{"New"}));
    EXPECT_EQ(hive.EnumSubkeys("Software\\Kestralwick\\New"), (std::vector<std::string>{"Deeper"}));
    EXPECT_EQ(hive.EnumSubkeys(""), (std::vector<std::string>{"Software"}));
}

TEST(HiveTest, DeleteKeyRefusesSubkeysAndDeleteTreeTakesAll) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    ASSERT_TRUE(hive.SetValue("S\\A\\B", "v", REG_SZ, B("1")));
    ASSERT_TRUE(hive.SetValue("S\\A", "v", REG_SZ, B("1")));
    // This sibling's path starts with "S\A" and adds an underscore, which a LIKE pattern reads as
    // a single-character wildcard. DeleteTree on S\A must still leave this sibling alone.
    ASSERT_TRUE(hive.SetValue("S\\A_", "v", REG_SZ, B("1")));  // a LIKE wildcard in a sibling
    // DeleteKey refuses a key that still has a subkey. Once B is gone, a second delete of B fails
    // because it no longer exists.
    EXPECT_FALSE(hive.DeleteKey("S\\A"));
    EXPECT_TRUE(hive.DeleteKey("S\\A\\B"));
    EXPECT_FALSE(hive.DeleteKey("S\\A\\B"));
    ASSERT_TRUE(hive.SetValue("S\\A\\B\\C", "v", REG_SZ, B("1")));
    // The path is given in lower case, and the whole subtree goes, values included, at every
    // depth.
    EXPECT_TRUE(hive.DeleteTree("s\\a"));
    EXPECT_FALSE(hive.KeyExists("S\\A"));
    EXPECT_FALSE(hive.KeyExists("S\\A\\B\\C"));
    EXPECT_FALSE(hive.QueryValue("S\\A\\B\\C", "v"));
    EXPECT_TRUE(hive.QueryValue("S\\A_", "v"));
    // DeleteTree on a key that is gone fails, and DeleteKey never removes the root.
    EXPECT_FALSE(hive.DeleteTree("S\\A"));
    EXPECT_FALSE(hive.DeleteKey(""));
}

TEST(HiveTest, DeleteValueNeedsTheValue) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    ASSERT_TRUE(hive.SetValue("K", "v", REG_SZ, B("1")));
    // Deleting a missing value or a value under a missing key fails.
    EXPECT_FALSE(hive.DeleteValue("K", "w"));
    EXPECT_FALSE(hive.DeleteValue("Missing", "v"));
    // The name and path match without case. Removing the key's only value leaves the key in place.
    EXPECT_TRUE(hive.DeleteValue("k", "V"));
    EXPECT_FALSE(hive.QueryValue("K", "v"));
    EXPECT_TRUE(hive.KeyExists("K"));
}

TEST(HiveTest, SetValuesWritesAllOfThemOrNone) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    // B("1234") is four text bytes, stored as REG_DWORD data.
    ASSERT_TRUE(hive.SetValue("K", "Old", REG_DWORD, B("1234")));
    ASSERT_TRUE(hive.SetValues("K\\New", {{"A", REG_SZ, B("a")}, {"", REG_BINARY, B("")}}));
    // "OLD" lands on the existing "Old", which keeps its position and its name but takes the new
    // type and data.
    ASSERT_TRUE(hive.SetValues("k", {{"Second", REG_SZ, B("s")}, {"OLD", REG_SZ, B("new")}}));
    const auto values = hive.EnumValues("K");
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ((*values)[0].name, "Old") << "a value that exists keeps its place and its name";
    EXPECT_EQ((*values)[0].type, static_cast<std::uint32_t>(REG_SZ));
    EXPECT_EQ((*values)[0].data, B("new"));
    EXPECT_EQ(hive.QueryValue("K\\New", "")->data, B(""));
    EXPECT_EQ(hive.EnumValues("K\\New")->size(), 2u);

    EXPECT_FALSE(
        hive.SetValues("K", {{"Fits", REG_SZ, B("x")},
                             {std::string(Hive::kMaxValueNameLength + 1, 'n'), REG_SZ, B("x")}}));
    EXPECT_FALSE(hive.SetValues("K\\" + std::string(Hive::kMaxKeyPartLength + 1, 'k'),
                                {{"Fits", REG_SZ, B("x")}}));
    EXPECT_FALSE(hive.QueryValue("K", "Fits"));
}

TEST(HiveTest, SetValueWithoutCreateNeedsTheKey) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    // The final false asks SetValue not to create the key, so it fails until the key exists.
    EXPECT_FALSE(hive.SetValue("K", "v", REG_SZ, B("1"), false));
    ASSERT_TRUE(hive.CreateKey("K"));
    EXPECT_TRUE(hive.SetValue("K", "v", REG_SZ, B("1"), false));
}

TEST(HiveTest, ReadingAMissingHiveFindsNothingAndCreatesNoFile) {
    test::TempDir dir;
    Hive hive(dir / "h.sqlite");
    EXPECT_FALSE(hive.QueryValue("K", "v"));
    EXPECT_FALSE(hive.KeyExists("K"));
    // The root counts as existing even with no file, and listing its values gives an empty list
    // rather than a failure.
    EXPECT_TRUE(hive.KeyExists(""));
    ASSERT_TRUE(hive.EnumValues(""));
    EXPECT_TRUE(hive.EnumValues("")->empty());
    // Reads alone must not create the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "h.sqlite"));
}

TEST(HiveTest, AFileThatIsNoHiveBehavesAsARegistryWithoutRights) {
    test::TempDir dir;
    // The text is long enough to look like a file to the store but is not one. Every read and
    // write must then fail, as if access were denied.
    std::ofstream(dir / "h.sqlite") << "this is not a database, just some text that is long enough";
    Hive hive(dir / "h.sqlite");
    EXPECT_FALSE(hive.QueryValue("K", "v"));
    EXPECT_FALSE(hive.SetValue("K", "v", REG_SZ, B("1")));
    EXPECT_FALSE(hive.CreateKey("K"));
}

TEST(HiveTest, AReadOnlyHiveCanBeReadButNotWritten) {
    // A process running as root is not stopped by file modes. A path in a folder that does not
    // exist gives the same refusal for both reads and writes.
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
    // The file and its folder both lose write permission, so nothing can be written to the file or
    // created beside it.
    std::filesystem::permissions(dir / "h.sqlite", std::filesystem::perms::owner_read);
    std::filesystem::permissions(
        dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Hive hive(dir / "h.sqlite");
    EXPECT_TRUE(hive.QueryValue("K", "v"));
    EXPECT_FALSE(hive.SetValue("K", "v", REG_SZ, B("2")));
    // The refused write leaves the earlier data unchanged.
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
    // The child writes 150 values into K while the parent writes 150 values spread over K\Sub0 to
    // K\Sub6. Every single write must succeed, so each instance has to wait its turn rather than
    // fail.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Hive hive(file);
        int failures = 0;
        for (int i = 0; i < kWrites; ++i) {
            failures += !hive.SetValue("K", "child" + std::to_string(i), REG_SZ, B("c"));
        }
        // _exit skips atexit handlers and static destructors, so the child does not run the test
        // framework's shutdown a second time. Its exit code is 0 only if every write succeeded.
        _exit(failures == 0 ? 0 : 1);
    }
    Hive hive(file);
    int failures = 0;
    for (int i = 0; i < kWrites; ++i) {
        failures += !hive.SetValue("K\\Sub" + std::to_string(i % 7), "parent" + std::to_string(i),
                                   REG_SZ, B("p"));
    }
    int status = 0;
    // The parent waits for the child before counting, so all of the child's writes are on disk.
    waitpid(child, &status, 0);
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Hive check(file);
    // Any lost write would leave fewer than 150 values, and i % 7 produces exactly seven subkeys.
    EXPECT_EQ(check.EnumValues("K")->size(), static_cast<std::size_t>(kWrites));
    EXPECT_EQ(check.EnumSubkeys("K")->size(), 7u);
}

}  // namespace
}  // namespace vz
