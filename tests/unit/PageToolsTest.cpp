/*
 * Unit tests for the small page tools: naming and filtering cache entries, the visited-address
 * history, the thumbnail grid, the magnifier arithmetic and the about-box texts. Each group drives
 * free functions or a VisitedHistory object with literal inputs and compares exact results.
 * Wherever a file is read or written, the files live in temporary folders from test::TempDir. The
 * VisitedHistory tests also reopen the same file, showing that records outlive the object that
 * wrote them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "tools/AboutTexts.h"
#include "tools/MagnifierGeometry.h"
#include "tools/ThumbLayout.h"
#include "tools/UrlCache.h"
#include "tools/VisitedHistory.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Cache entry names and the three display choices -----------------------------------

TEST(UrlCacheTest, DisplayChoicesPickEntriesByPrefixWithoutRegardToCase) {
    // Six entries cover the three built-in name kinds, prefixes in other cases and a near miss.
    // CachePattern index 1 selects cookie entries and 2 visited entries. Index 0, and the
    // out-of-range -1 and 7, list everything.
    const std::vector<std::string> entries = {
        CookieEntryName("kiosk", ".example.com", "/", "sid"),
        VisitedEntryName("kiosk", "http://example.com/a"),
        WebsiteDataEntryName("example.com", "disk cache"),
        "COOKIE:shouting@host/ (x)",
        "visited:lower@http://h/",
        "Cookies are not an entry",  // "cookie:" needs the colon right after the word
    };
    struct Case {
        int index;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {0, entries}, {1, {entries[0], entries[3]}}, {2, {entries[1], entries[4]}}, {-1, entries},
        {7, entries},
    };
    for (const Case& c : cases) {
        std::vector<std::string> listed;
        for (const std::string& e : entries) {
            if (CacheEntryMatches(e, CachePattern(c.index))) {
                listed.push_back(e);
            }
        }
        EXPECT_EQ(listed, c.listed) << "display index " << c.index;
    }
}

TEST(UrlCacheTest, EntryNamesKeepThePrefixesAndNeverACookieValue) {
    // A leading dot in the cookie domain is dropped and an empty path becomes a single slash.
    EXPECT_EQ(CookieEntryName("kiosk", ".example.com", "/shop", "sid"),
              "Cookie:kiosk@example.com/shop (sid)");
    EXPECT_EQ(CookieEntryName("kiosk", "127.0.0.1", "", "a"), "Cookie:kiosk@127.0.0.1/ (a)");
    EXPECT_EQ(VisitedEntryName("kiosk", "https://example.com/?q=1"),
              "Visited: kiosk@https://example.com/?q=1");
    EXPECT_EQ(WebsiteDataEntryName("example.com", "disk cache, local storage"),
              "Website data: example.com (disk cache, local storage)");
}

TEST(UrlCacheTest, DoubleClickOpensOnlyAnAddressAfterAUserName) {
    // An address opens only when an @ follows at least one character and is followed by lowercase
    // http; everything after that @, later @ signs included, is the address.
    struct Case {
        const char* line;
        const char* address;  // nullptr: nothing opens
    } cases[] = {
        {"Visited: kiosk@http://example.com/a@b", "http://example.com/a@b"},
        {"Visited: kiosk@https://example.com/", "https://example.com/"},
        {"x@http://h/", "http://h/"},  // the "@" as the second character is enough
        {"@http://example.com/", nullptr},
        {"Cookie:kiosk@example.com/ (sid)", nullptr},
        {"http://example.com/", nullptr},
        {"Visited: kiosk@HTTP://example.com/", nullptr},  // "http" compared exactly
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::optional<std::string> address = AddressOfCacheLine(c.line);
        if (c.address) {
            ASSERT_TRUE(address) << c.line;
            EXPECT_EQ(*address, c.address);
        } else {
            EXPECT_FALSE(address) << c.line << " gave " << address.value_or("");
        }
    }
}

// ---- Visited history --------------------------------------------------------------------

TEST(VisitedHistoryTest, KeepsOneRecordPerAddressNewestFirstAcrossRuns) {
    test::TempDir dir;
    const fs::path file = dir / "web-data" / "visited.sqlite";
    {
        VisitedHistory history(file);
        ASSERT_TRUE(history.Persistent());
        history.Record("http://a/");
        history.Record("http://b/");
        history.Record("http://a/");
        // Empty, blank-page, home-page and file addresses are not counted as visits and leave the
        // list unchanged.
        for (const char* notAVisit : {"", "about:blank", "vaviv://home/", "file:///etc/"}) {
            history.Record(notAVisit);
        }
        history.Record("HTTPS://b/");
        EXPECT_THAT(history.Addresses(), ElementsAre("HTTPS://b/", "http://a/", "http://b/"));
        // Removed before the object closes, so the reopened history below must not show it.
        history.Remove("HTTPS://b/");
    }
    // A second object on the same file sees the first one's records in the same newest-first
    // order.
    VisitedHistory again(file);
    EXPECT_THAT(again.Addresses(), ElementsAre("http://a/", "http://b/"));
    again.Record("http://c/");
    EXPECT_THAT(again.Addresses(), ElementsAre("http://c/", "http://a/", "http://b/"));
    // Remove reports whether anything was removed, so the second call on the same address gives
    // false.
    EXPECT_TRUE(again.Remove("http://a/"));
    EXPECT_FALSE(again.Remove("http://a/"));
    EXPECT_THAT(again.Addresses(), ElementsAre("http://c/", "http://b/"));
    again.Clear();
    EXPECT_THAT(again.Addresses(), IsEmpty());
}

TEST(VisitedHistoryTest, DropsTheOldestBeyondItsLimit) {
    // An empty path with a limit of 3: after 1, 2, 3 the list is 3, 2, 1; adding 4 pushes out 1;
    // recording 2 again brings it to the front, giving 2, 4, 3.
    VisitedHistory history({}, 3);
    for (const char* url : {"http://1/", "http://2/", "http://3/", "http://4/", "http://2/"}) {
        history.Record(url);
    }
    EXPECT_THAT(history.Addresses(), ElementsAre("http://2/", "http://4/", "http://3/"));
}

TEST(VisitedHistoryTest, AFileThatIsNoDatabaseIsLeftAsItIs) {
    test::TempDir dir;
    const fs::path file = dir / "visited.sqlite";
    const std::string foreign = "not a database, someone else's file\n";
    std::ofstream(file, std::ios::binary) << foreign;
    {
        // The object still keeps records in use but is not persistent, and the check after this
        // block shows the foreign file's bytes were left untouched.
        VisitedHistory history(file);
        EXPECT_FALSE(history.Persistent());
        history.Record("http://a/");
        EXPECT_THAT(history.Addresses(), ElementsAre("http://a/"));
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), foreign);
}

// ---- Thumbnails layout ------------------------------------------------------------------

TEST(ThumbLayoutTest, PicturesStartWithTheCurrentTabAndSkipTabsWithoutABrowser) {
    // Five tabs, the current one the third: tabs 3, 4 and 5 are painted, the first at y = 5.
    auto places = ThumbPlaces({1, 2, 3, 4, 5}, 2, 120);
    // Pictures step down by 125, the size of 120 plus 5, from a top margin of 5. tabIndex counts
    // from 0, and browserId repeats the id passed for that tab.
    ASSERT_EQ(places.size(), 3u);
    const int ys[] = {5, 130, 255};
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].tabIndex, static_cast<int>(i) + 2);
        EXPECT_EQ(places[i].browserId, static_cast<int>(i) + 3);
        EXPECT_EQ(places[i].x, 5);
        EXPECT_EQ(places[i].y, ys[i]);
    }
    // A tab without a browser takes no room.
    places = ThumbPlaces({7, 0, 9}, 0, 160);
    // With size 160 the second picture lies at 5 + 165 = 170, and it belongs to tab index 2
    // because tab 1 has browser id 0.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1].tabIndex, 2);
    EXPECT_EQ(places[1].y, 170);
    // A current tab of -1 or an empty tab list gives no pictures.
    EXPECT_THAT(ThumbPlaces({1, 2}, -1, 120), IsEmpty());
    EXPECT_THAT(ThumbPlaces({}, 0, 120), IsEmpty());
}

TEST(ThumbLayoutTest, SizesRowsAndWindowMeasures) {
    const int sizes[] = {120, 160, 200, 120};
    for (int i = 0; i < 4; ++i) {
        // Index 3 gives the same 120 as index 0.
        EXPECT_EQ(ThumbSizeForIndex(i), sizes[i]);
    }
    EXPECT_EQ(ThumbRowsThatFit(600, 160), 3);
    // A 120 picture needs a height of 130 before one row fits; 129 gives none.
    EXPECT_EQ(ThumbRowsThatFit(129, 120), 0);
    EXPECT_EQ(ThumbRowsThatFit(130, 120), 1);
    EXPECT_EQ(ThumbWindowWidth(14, 200), 229);
    EXPECT_EQ(ThumbWindowHeight(1024), 1024 - 33);
}

TEST(ThumbLayoutTest, AClickFindsThePictureUnderIt) {
    const auto places = ThumbPlaces({4, 5, 6}, 1, 120);
    // Places for tabs 1 and 2 start at y 5 and 130. A hit covers the 120 pixels from 5 to 124
    // inclusive, so y 127 in the gap and x 2 left of the margin hit nothing.
    EXPECT_EQ(ThumbTabAt(places, 120, 5, 5), 1);
    EXPECT_EQ(ThumbTabAt(places, 120, 124, 124), 1);
    EXPECT_EQ(ThumbTabAt(places, 120, 60, 127), -1);  // the gap between two pictures
    EXPECT_EQ(ThumbTabAt(places, 120, 60, 130), 2);
    EXPECT_EQ(ThumbTabAt(places, 120, 2, 60), -1);
    EXPECT_EQ(ThumbTabAt(places, 120, 60, 400), -1);
}

// ---- Magnifier arithmetic ---------------------------------------------------------------

TEST(MagnifierGeometryTest, RoundsHalvesToEven) {
    // Halves go to the even neighbour in both directions, 2.5 to 2 and -33.5 to -34, while values
    // off the half round to the nearest integer.
    const std::pair<double, int> cases[] = {{0.5, 0},  {1.5, 2},     {2.5, 2},   {66.67, 67},
                                            {-0.5, 0}, {-33.5, -34}, {-1.5, -2}, {7.49, 7}};
    for (const auto& [value, rounded] : cases) {
        EXPECT_EQ(RoundHalfEven(value), rounded) << value;
    }
}

TEST(MagnifierGeometryTest, SourceSizeForEveryZoom) {
    // A view of 300 × 200: each side divided by the zoom, rounded halves to even.
    struct Case {
        int zoom, width, height;
    } cases[] = {{2, 150, 100}, {3, 100, 67}, {4, 75, 50}, {5, 60, 40}, {6, 50, 33},
                 {7, 43, 29},   {8, 38, 25},  {9, 33, 22}, {10, 30, 20}};
    for (const Case& c : cases) {
        // ZoomForIndex maps indices 0 to 8 onto zooms 2 to 10.
        EXPECT_EQ(ZoomForIndex(c.zoom - 2), c.zoom);
        // At zoom 3, 200 / 3 is 66.67 and rounds to 67; at zoom 7, 300 / 7 is 42.86 and rounds to
        // 43.
        SourceRect r = SourceSize(300, 200, c.zoom);
        EXPECT_EQ(r.width, c.width) << "zoom " << c.zoom;
        EXPECT_EQ(r.height, c.height) << "zoom " << c.zoom;
    }
    // 8 × 5 at zoom 2: 4 × 2.5, and 2.5 goes to 2; 6 × 7 at zoom 4: 1.5 → 2, 1.75 → 2.
    EXPECT_EQ(SourceSize(8, 5, 2).height, 2);
    EXPECT_EQ(SourceSize(6, 7, 4).width, 2);
}

TEST(MagnifierGeometryTest, SourceIsCentredOnThePointerAndReachesPastTheEdges) {
    struct Case {
        int x, y, left, top;
    } cases[] = {
        {640, 512, 590, 478},  // 512 − 33.5 = 478.5, halves to even
        {0, 0, -50, -34},      // the top-left corner: negative coordinates
        {1279, 1023, 1229, 990},
    };
    // The corner is the pointer minus half the size: for x, 640 - 50 = 590, and for y, half of 67
    // is 33.5.
    const SourceRect size = SourceSize(300, 200, 3);  // 100 × 67
    ASSERT_EQ(size.height, 67);
    for (const Case& c : cases) {
        // At 1279, 1023 the top is 1023 - 33.5 = 989.5, which halves to the even 990. At the
        // origin both sides go negative, -50 and -34, with no clamping to the screen.
        SourceRect r = SourceAroundPointer(c.x, c.y, size);
        EXPECT_EQ(r.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(r.top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(r.width, 100);
        EXPECT_EQ(r.height, 67);
    }
}

// ---- About box --------------------------------------------------------------------------

TEST(AboutTextsTest, VersionHasThreeDecimalParts) {
    // Shorter versions are padded with .0 parts and longer ones cut to their first three parts.
    const std::pair<const char*, const char*> cases[] = {{"3.3.0", "Version 3.3.0"},
                                                         {"0.1.0", "Version 0.1.0"},
                                                         {"2", "Version 2.0.0"},
                                                         {"1.2.3.4", "Version 1.2.3"}};
    for (const auto& [version, text] : cases) {
        EXPECT_EQ(AboutVersionText(version), text);
    }
    EXPECT_EQ(AboutCaption("Vaviv Izodure"), "About Vaviv Izodure");
}

TEST(AboutTextsTest, CreditsAreReadUnchangedAndAMissingFileIsMadeEmpty) {
    test::TempDir dir;
    // With no credits.txt yet, reading creates an empty file and returns empty text.
    EXPECT_EQ(ReadCredits(dir.Path()), "");
    ASSERT_TRUE(fs::exists(dir / "credits.txt"));
    EXPECT_EQ(fs::file_size(dir / "credits.txt"), 0u);

    // The lone byte E9, not valid UTF-8, comes back as the two UTF-8 bytes C3 A9, while the CRLF
    // line ends are kept as they are.
    std::ofstream(dir / "credits.txt", std::ios::binary) << "Thanks to\r\n\xE9quipe\r\n";
    EXPECT_EQ(ReadCredits(dir.Path()), "Thanks to\r\n\xC3\xA9quipe\r\n");
}

TEST(AboutTextsTest, AFolderWhereNoFileCanBeMadeGivesEmptyCredits) {
    test::TempDir dir;
    // A file where the folder should be: nothing can be made inside it, whoever runs this.
    std::ofstream(dir / "not-a-folder") << "x";
    EXPECT_EQ(ReadCredits(dir / "not-a-folder"), "");
    // A credits name that is a folder is not read either.
    fs::create_directory(dir / "credits.txt");
    EXPECT_EQ(ReadCredits(dir.Path()), "");
}

}  // namespace
}  // namespace vz
