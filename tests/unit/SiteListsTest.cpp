/*
 * Tests reading and writing the allowed and disallowed site lists, and the matching built on them.
 * The fixture gives each test a fresh temporary folder and two file paths in it. Put writes or
 * deletes a file and Get reads it back byte for byte, so cases can state exact file contents.
 * Loading splits on CRLF and drops empty lines; saving writes CRLF lines and deletes the file of
 * an empty list. The matching tests cover FindSite, ClassifyPopupSite, IsUrlBlocked in both modes,
 * and the conversion between the mode and its setting text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "popups/SiteLists.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

using List = std::vector<std::string>;

class SiteListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vz-sitelists-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, which is why pattern must be a mutable
        // string. The assertion ends the test when no folder could be made.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Both paths lie inside the fresh folder, so a test never touches files outside it.
        paths_ = {(dir_ / "allowed.txt").string(), (dir_ / "disallowed.txt").string()};
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }

    // Writes the file, or removes it for nullopt.
    static void Put(const std::string& path, const std::optional<std::string>& bytes) {
        if (!bytes) {
            // fs::remove reports a missing file by returning false, not by throwing, so a nullopt
            // case may follow another nullopt case.
            fs::remove(path);
            return;
        }
        // Binary mode with truncation writes the CRLF bytes exactly as the case spells them and
        // discards the previous content.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << *bytes;
    }
    static std::string Get(const std::string& path) {
        // Reads in binary mode so CR bytes reach the comparison unchanged.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    SiteListPaths paths_;
};

// A missing file and an empty file both give an empty list. Only CRLF ends a line, so a bare LF
// stays inside the entry "x\ny", and a last line without CRLF still counts. Duplicates and
// surrounding blanks are kept as they are. A file that is not UTF-8 is converted, so the single
// byte 0xE9 comes back as a two-byte sequence.
TEST_F(SiteListsTest, LoadReadsBothFilesAndSkipsEmptyLines) {
    const struct {
        std::optional<std::string> allowedFile;
        std::optional<std::string> disallowedFile;
        List allowed;
        List disallowed;
    } cases[] = {
        {std::nullopt, std::nullopt, {}, {}},
        {"", "", {}, {}},
        {"\r\n\r\n\r\n", "\r\n", {}, {}},
        {"a\r\n\r\nb", "c\r\n", {"a", "b"}, {"c"}},
        {" spaced.org \r\n", std::nullopt, {" spaced.org "}, {}},
        {"dup.com\r\ndup.com\r\n", "x\ny\r\n", {"dup.com", "dup.com"}, {"x\ny"}},
        {"caf\xE9.fr\r\n", std::nullopt, {"caf\xC3\xA9.fr"}, {}},  // An old Windows file.
    };
    for (const auto& c : cases) {
        // Each case overwrites or removes both files, so nothing from the previous case carries
        // over.
        Put(paths_.allowed, c.allowedFile);
        Put(paths_.disallowed, c.disallowedFile);
        const SiteLists lists = LoadSiteLists(paths_);
        EXPECT_EQ(lists.allowed, c.allowed) << ::testing::PrintToString(c.allowedFile);
        EXPECT_EQ(lists.disallowed, c.disallowed) << ::testing::PrintToString(c.disallowedFile);
    }
}

// Each case starts from stale files, so the checks prove the save replaces them. A list is written
// as one CRLF-terminated line per entry, in order, with duplicates and blanks kept. An empty list
// deletes its file instead of leaving an empty one. Reloading must give back exactly the saved
// lists.
TEST_F(SiteListsTest, SaveWritesEachListAndDeletesTheFileOfAnEmptyOne) {
    const struct {
        const char* what;
        List allowed;
        List disallowed;
        std::optional<std::string> allowedFile;
        std::optional<std::string> disallowedFile;
    } cases[] = {
        {"both lists",
         {"b.com", " a.com", "b.com"},
         {"casino"},
         "b.com\r\n a.com\r\nb.com\r\n",
         "casino\r\n"},
        {"allowed list cleared", {}, {"casino"}, std::nullopt, "casino\r\n"},
        {"both cleared", {}, {}, std::nullopt, std::nullopt},
        {"disallowed list cleared", {"a.com"}, {}, "a.com\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Whatever the files held before.
        Put(paths_.allowed, "old.allowed\r\n");
        Put(paths_.disallowed, "old.disallowed\r\n");
        SaveSiteLists({c.allowed, c.disallowed}, paths_);

        EXPECT_EQ(fs::exists(paths_.allowed), c.allowedFile.has_value());
        EXPECT_EQ(fs::exists(paths_.disallowed), c.disallowedFile.has_value());
        if (c.allowedFile) {
            EXPECT_EQ(Get(paths_.allowed), *c.allowedFile);
        }
        if (c.disallowedFile) {
            EXPECT_EQ(Get(paths_.disallowed), *c.disallowedFile);
        }
        const SiteLists reloaded = LoadSiteLists(paths_);
        EXPECT_EQ(reloaded.allowed, c.allowed);
        EXPECT_EQ(reloaded.disallowed, c.disallowed);
    }

    // Empty lists and no files: nothing is created.
    Put(paths_.allowed, std::nullopt);
    Put(paths_.disallowed, std::nullopt);
    SaveSiteLists({}, paths_);
    // With no files and empty lists, nothing may be created; an empty folder shows no empty file
    // was written.
    EXPECT_TRUE(fs::is_empty(dir_));
}

// Two copies loaded from the same files do not see each other's changes, and whichever copy is
// saved last decides the file content.
TEST_F(SiteListsTest, CopiesAreIndependentAndTheLastSaveDecides) {
    Put(paths_.allowed, "old.example\r\n");
    SiteLists popupCopy = LoadSiteLists(paths_);
    const SiteLists blockCopy = LoadSiteLists(paths_);

    // A site allowed at the popup prompt is written at once ...
    popupCopy.allowed.push_back("new.example");
    // Saving writes every entry of popupCopy, the old one and the new one.
    SaveSiteLists(popupCopy, paths_);
    EXPECT_EQ(Get(paths_.allowed), "old.example\r\nnew.example\r\n");
    // ... but the URL block check sees it only once the lists are read again.
    const std::string url = "http://new.example/";
    // In allow-list mode a URL without an allowed keyword is blocked, so the older copy, which
    // lacks new.example, still blocks it.
    EXPECT_TRUE(IsUrlBlocked(url, blockCopy, UrlBlockMode::AllowListed));
    EXPECT_FALSE(IsUrlBlocked(url, LoadSiteLists(paths_), UrlBlockMode::AllowListed));

    // Saving the older copy afterwards takes the site out of the file again.
    SaveSiteLists(blockCopy, paths_);
    // Saving blockCopy rewrites the whole file from its own entries, which drops the one popupCopy
    // added.
    EXPECT_THAT(LoadSiteLists(paths_).allowed, ElementsAre("old.example"));
}

// FindSite returns the position of the first entry equal to the whole key under case folding that
// extends beyond ASCII, or -1. Blanks, a trailing dot or an added subdomain all make a miss. An
// empty key never matches, not even the empty entry at the end.
TEST(SiteListsMatchTest, FindSiteMatchesWholeEntriesIgnoringCase) {
    const List list = {"example.com",
                       " spaced.org ",
                       "Mixed.Case.NET",
                       "dup.com",
                       "DUP.com",
                       "stra\xC3\x9F"
                       "e.de",
                       "\xC3\x89"
                       "COLE.fr",
                       ""};
    const struct {
        std::string key;
        long index;
    } cases[] = {
        {"example.com", 0},
        {"EXAMPLE.COM", 0},
        {"www.example.com", -1},  // The entry holds only the last labels of the domain.
        {"example.co", -1},
        {"example.com.", -1},
        {"spaced.org", -1},  // Blanks are part of the entry.
        {" spaced.org ", 1},
        {" SPACED.ORG ", 1},
        {"mixed.case.net", 2},
        {"Dup.Com", 3},  // The first of equal entries.
        {"STRASSE.DE", 5},
        {"\xC3\xA9"
         "cole.fr",
         6},  // Case of letters beyond ASCII.
        {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindSite(list, c.key), c.index) << c.key;
    }
    EXPECT_EQ(FindSite({}, "example.com"), -1);
}

// The allowed list is consulted first, so an entry present in both lists, even in different case,
// is Allowed. A subdomain of an allowed entry is Unknown because matching is by whole entry.
TEST(SiteListsMatchTest, ClassifyPopupSiteAsksTheAllowedListFirst) {
    const SiteLists popupCopy{{"a.com", "both.com"}, {"b.com", "BOTH.COM"}};
    const struct {
        std::string key;
        PopupSiteClass expected;
    } cases[] = {
        {"A.com", PopupSiteClass::Allowed},    {"b.com", PopupSiteClass::Disallowed},
        {"both.com", PopupSiteClass::Allowed}, {"sub.a.com", PopupSiteClass::Unknown},
        {"c.com", PopupSiteClass::Unknown},    {"", PopupSiteClass::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyPopupSite(popupCopy, c.key), c.expected) << c.key;
    }
    EXPECT_EQ(ClassifyPopupSite({}, "a.com"), PopupSiteClass::Unknown);
}

// Unlike FindSite, keywords here are case-sensitive substrings anywhere in the URL, and empty
// keywords are ignored. In block-list mode only the disallowed list counts; in allow-list mode
// only the allowed list counts, and a URL passes when it holds an allowed keyword. URLs of one
// particular host pass in both modes whatever the lists hold, but only when the host is written in
// lower case.
TEST(SiteListsMatchTest, UrlBlockingFindsKeywordsCaseSensitivelyAnywhereInTheUrl) {
    constexpr auto kBlock = UrlBlockMode::BlockListed;
    constexpr auto kAllow = UrlBlockMode::AllowListed;
    const struct {
        UrlBlockMode mode;
        List allowed;
        List disallowed;
        std::string url;
        bool blocked;
    } cases[] = {
        // Block-list mode: a disallowed keyword anywhere blocks.
        {kBlock, {}, {"casino"}, "http://games.example/casino/", true},
        {kBlock, {}, {"casino"}, "http://games.example/Casino/", false},
        {kBlock, {}, {"casino"}, "http://games.example/", false},
        {kBlock, {}, {"poker", "casino"}, "http://casino.example/", true},
        {kBlock, {}, {}, "http://anything.example/", false},
        {kBlock, {"casino"}, {}, "http://casino.example/", false},  // Allowed list unused.
        {kBlock, {"casino"}, {"casino"}, "http://casino.example/", true},
        {kBlock, {}, {"casino"}, "http://kestralwick.example/casino/", false},
        {kBlock, {}, {"casino"}, "http://KESTRALWICK.example/casino/", true},
        {kBlock, {}, {""}, "http://anything.example/", false},
        {kBlock, {}, {"", "bad"}, "http://bad.example/", true},
        // Allow-list mode: only URLs with an allowed keyword pass.
        {kAllow, {}, {}, "http://anything.example/", true},
        {kAllow, {}, {}, "http://kestralwick.example/home", false},
        {kAllow, {}, {}, "vaviv://kestralwick/home", false},
        {kAllow, {"library.example"}, {}, "https://www.library.example/books", false},
        {kAllow, {"library.example"}, {}, "https://www.LIBRARY.example/books", true},
        {kAllow, {"library.example"}, {}, "https://other.example/", true},
        {kAllow, {"x", "library"}, {}, "https://library.example/", false},
        {kAllow, {"library"}, {"library"}, "https://library.example/", false},  // Unused.
        {kAllow, {""}, {}, "https://anything.example/", true},
    };
    for (const auto& c : cases) {
        const SiteLists blockCopy{c.allowed, c.disallowed};
        EXPECT_EQ(IsUrlBlocked(c.url, blockCopy, c.mode), c.blocked)
            << c.url << " in mode " << static_cast<int>(c.mode) << ", allowed "
            << ::testing::PrintToString(c.allowed) << ", disallowed "
            << ::testing::PrintToString(c.disallowed);
    }
}

// Only the exact text "0" selects allow-list mode. Any other text, including "", "00" and " 0",
// falls back to block-list mode. The mode is written back as "0" or "1".
TEST(SiteListsMatchTest, UrlBlockSettingSelectsAllowListOnlyForZero) {
    const struct {
        std::string value;
        UrlBlockMode mode;
    } cases[] = {
        {"0", UrlBlockMode::AllowListed},  {"1", UrlBlockMode::BlockListed},
        {"", UrlBlockMode::BlockListed},   {"2", UrlBlockMode::BlockListed},
        {"00", UrlBlockMode::BlockListed}, {" 0", UrlBlockMode::BlockListed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlBlockModeFromSetting(c.value), c.mode) << '"' << c.value << '"';
    }
    EXPECT_EQ(UrlBlockModeSetting(UrlBlockMode::AllowListed), "0");
    EXPECT_EQ(UrlBlockModeSetting(UrlBlockMode::BlockListed), "1");
}

}  // namespace
}  // namespace vz
