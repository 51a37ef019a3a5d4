/*
 * Tests the find-text helpers: the colour name handed to the highlighting engine, the match-count
 * messages, the search over every browser through callbacks, and the text of a result line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/FindText.h"

namespace vz {
namespace {

// An empty box expects "greenyellow", "navyblue" expects "navy", and the other names come back
// unchanged.
TEST(FindText, ColourNamesGivenToTheEngine) {
    const struct {
        const char* box;
        const char* expected;
    } cases[] = {
        {"", "greenyellow"},
        {"greenyellow", "greenyellow"},
        {"yellowgreen", "yellowgreen"},
        {"navyblue", "navy"},
        {"red", "red"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HighlightColorName(c.box), c.expected) << c.box;
    }
}

TEST(FindText, MessagesCountZeroToo) {
    EXPECT_EQ(MatchesFoundText(0), "0 Matches Found.");
    EXPECT_EQ(MatchesFoundText(12), "12 Matches Found.");
    EXPECT_EQ(MatchesFoundInBrowsersText(7, 2), "7 Matches Found in 2 Webbrowser(s).");
    EXPECT_EQ(MatchesFoundInBrowsersText(0, 0), "0 Matches Found in 0 Webbrowser(s).");
}

// Browsers without a match get no line; the others keep the order they were searched in,
// and ids need not be consecutive (a tab in the middle may have been closed).
TEST(FindText, AllBrowsersListsOnlyBrowsersWithMatches) {
    // Ids 1 and 4 have matches; 2 has none and 7 reports -1, so neither gets a line. The total is
    // 3 + 5 = 8, so the -1 is not added.
    const std::map<long, long> matches = {{1, 3}, {2, 0}, {4, 5}, {7, -1}};
    std::vector<long> asked;
    const FindAllResult r = FindInAllBrowsers(
        {1, 2, 4, 7},
        [&](long id) {
            asked.push_back(id);
            return matches.at(id);
        },
        [](long id) { return "tab " + std::to_string(id); });
    EXPECT_THAT(asked, ::testing::ElementsAre(1, 2, 4, 7));
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].text, "tab 1");
    EXPECT_EQ(r.lines[0].browserId, 1);
    EXPECT_EQ(r.lines[1].text, "tab 4");
    EXPECT_EQ(r.lines[1].browserId, 4);
    EXPECT_EQ(r.totalMatches, 8);
    EXPECT_EQ(r.browsersWithMatches, 2);
}

// An empty title makes the line show the location instead.
TEST(FindText, ResultLineFallsBackToLocationName) {
    EXPECT_EQ(ResultLineText("Title", "http://a/"), "Title");
    EXPECT_EQ(ResultLineText("", "http://a/"), "http://a/");
}

}  // namespace
}  // namespace vz
