/*
 * Checks that FindSite on a SiteList gives the same position as test::WalkFindSite scanning the
 * current entries, whatever change the list has just gone through. ExpectIndexCurrent compares the
 * two for every key in kKeys. The first test applies the editing helpers, vector members,
 * assignment, loading from a file and moving, and calls it on both lists after each step. A second
 * test checks that copies keep separate lookups, and a seeded random run repeats the comparison
 * after thousands of appends, removals and clears.
 */
#include "popups/SiteListIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SiteListWalk.h"
#include "TempDir.h"
#include "core/TextFiles.h"
#include "popups/SiteListEditing.h"
#include "popups/SiteLists.h"

namespace vz {
namespace {

using List = std::vector<std::string>;

// Keys that hit the first of equal entries, later duplicates, entries beyond ASCII, and
// near misses.
const List kKeys = {"a.com",
                    "A.COM",
                    "b.com",
                    "c.com",
                    "d.com",
                    "STRASSE.DE",
                    "x",
                    "\xC3\x89"
                    "cole.fr",
                    "",
                    "a.co",
                    "new.org",
                    "NEW.org",
                    " a.com"};

// The index answers as the walk over the current entries does, for every key.
void ExpectIndexCurrent(const SiteList& list, const std::string& step) {
    // Every key is checked after every step, so a stale lookup shows up as a position that differs
    // from the walk. The message carries the step name and the whole list.
    for (const std::string& key : kKeys) {
        EXPECT_EQ(FindSite(list, key), test::WalkFindSite(list.Entries(), key))
            << "after " << step << ", key " << key << ", list "
            << ::testing::PrintToString(list.Entries());
    }
}

// The steps change the list through helpers, through vector members such as push_back and clear,
// and by assignment. Both lists are checked after each step, because the copy, move and drop steps
// also read or change the other list.
TEST(SiteListIndexTest, StaysCurrentThroughEveryChange) {
    test::TempDir dir;
    const std::string file = (dir.Path() / "list.txt").string();
    // The file has CRLF line ends, a case-only duplicate and a non-ASCII entry, so the loaded list
    // exercises case folding and the first-of-equal rule.
    WriteTextFile(file,
                  "b.com\r\nA.com\r\nstra\xC3\x9F"
                  "e.de\r\na.com\r\n",
                  false, false);
    const List start = {"a.com",
                        "B.com",
                        "a.COM",
                        "\xC3\xA9"
                        "COLE.FR",
                        "x",
                        "c.com"};

    const struct {
        const char* what;
        std::function<void(SiteList& list, SiteList& other)> change;
    } steps[] = {
        {"add a new entry", [](SiteList& l, SiteList&) { AddEntry(l, "new.org"); }},
        {"add an entry present in another case",
         [](SiteList& l, SiteList&) { EXPECT_FALSE(AddEntry(l, "NEW.ORG")); }},
        {"append a duplicate directly (the popup prompt)",
         [](SiteList& l, SiteList&) { l.push_back("B.COM"); }},
        {"remove the first of two equal entries",
         [](SiteList& l, SiteList&) { RemoveSelected(l, {0}); }},
        {"remove several, out of order",
         [](SiteList& l, SiteList&) {
             RemoveSelected(l, {3, 0, 9, 1});
         }},
        {"copy from the other list",
         [](SiteList& l, SiteList& o) {
             CopySelected(o, {0, 1, 2}, l);
         }},
        {"move to the other list",
         [](SiteList& l, SiteList& o) {
             CopySelected(l, {0, 1}, o);
             RemoveSelected(l, {0, 1});
         }},
        {"drop from the other list", [](SiteList& l, SiteList& o) { DropText("0|2", o, l); }},
        {"clear", [](SiteList& l, SiteList&) { l.clear(); }},
        {"add after clearing", [](SiteList& l, SiteList&) { AddEntry(l, "a.com"); }},
        {"load from a file",
         [&](SiteList& l, SiteList&) {
             // Replaces the whole list with the allowed list read from the file; the loaded
             // disallowed list is discarded.
             l = LoadSiteLists({file, ""}).allowed;
         }},
        {"replace with a copy of the other list", [](SiteList& l, SiteList& o) { l = o; }},
        {"change the copy only", [](SiteList& l, SiteList&) { AddEntry(l, "d.com"); }},
        {"take over a moved list",
         [](SiteList& l, SiteList&) {
             // Assigns from a temporary built from a plain vector, so lookups must reflect the new
             // entries and nothing of the old list.
             l = SiteList(List{"x", "X", "a.com"});
         }},
    };
    // Both lists start as plain vectors converted to SiteList. 'other' is the source or target of
    // the copy, move and drop steps.
    SiteList list = start;
    SiteList other = List{"c.com", "d.com", "STRASSE.de", "A.com"};
    ExpectIndexCurrent(list, "construction");
    for (const auto& step : steps) {
        step.change(list, other);
        ExpectIndexCurrent(list, step.what);
        ExpectIndexCurrent(other, std::string(step.what) + " (the other list)");
    }
}

// Each of three copies must keep its own entries and its own lookups after the others change.
// untouched must still find b.com at 1 and must not find c.com.
TEST(SiteListIndexTest, CopiesShareNothingThatChanges) {
    SiteList a = List{"a.com", "b.com"};
    EXPECT_EQ(FindSite(a, "B.com"), 1);
    SiteList b = a;
    const SiteList untouched = a;
    b.push_back("c.com");
    // Removing position 0 shifts b.com from 1 to 0, so the lookup must renumber entries, not only
    // forget the removed one.
    a.RemoveAt({0});
    EXPECT_EQ(a, List{"b.com"});
    EXPECT_EQ(b, (List{"a.com", "b.com", "c.com"}));
    EXPECT_EQ(untouched, (List{"a.com", "b.com"}));
    EXPECT_EQ(FindSite(a, "A.com"), -1);
    EXPECT_EQ(FindSite(a, "B.com"), 0);
    EXPECT_EQ(FindSite(b, "C.COM"), 2);
    EXPECT_EQ(FindSite(untouched, "c.com"), -1);
    EXPECT_EQ(FindSite(untouched, "b.com"), 1);
}

// The walk is the reference for every answer. The fixed seed makes the sequence repeatable, so a
// reported step number can be reproduced.
TEST(SiteListIndexTest, AgreesWithTheWalkThroughRandomEditing) {
    // Many appends make the table grow; removals and duplicates move the first entry.
    std::mt19937 random(20261213);
    // Returns a value in [0, bound). Every caller passes a positive bound; list.size() is used
    // only after the empty check.
    const auto pick = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    const List names = {
        "a.com", "A.com", "b.org", "B.ORG", "\xC3\x89t\xC3\xA9.fr", "\xC3\xA9T\xC3\x89.FR", "c"};
    SiteList list;
    for (int step = 0; step < 3000; ++step) {
        // Out of ten outcomes, six append and three remove when the list is not empty. The
        // remaining paths clear only one time in twenty, so the list mostly grows.
        const std::size_t what = pick(10);
        if (what < 6) {
            // A numeric suffix from 0 to 299 spreads entries over many keys while repeating them
            // often enough to produce case-only duplicates.
            list.push_back(names[pick(names.size())] + std::to_string(pick(300)));
        } else if (what < 9 && !list.empty()) {
            std::vector<int> selected;
            // One to three positions are removed at once, possibly with repeats.
            for (std::size_t n = 1 + pick(3); n > 0; --n) {
                selected.push_back(static_cast<int>(pick(list.size())));
            }
            RemoveSelected(list, selected);
        } else if (pick(20) == 0) {
            list.clear();
        }
        const std::string key = names[pick(names.size())] + std::to_string(pick(300));
        // Stops at the first disagreement, because every later step would only repeat it.
        ASSERT_EQ(FindSite(list, key), test::WalkFindSite(list.Entries(), key))
            << "step " << step << ", key " << key;
    }
}

}  // namespace
}  // namespace vz
