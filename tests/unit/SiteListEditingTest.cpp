#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VbError.h"
#include "popups/SiteListEditing.h"

namespace vz {
namespace {

using List = SiteList;

TEST(SiteListEditingTest, AddSkipsEntriesEqualIgnoringCase) {
    const struct {
        std::string text;
        bool added;
    } cases[] = {
        {"EXAMPLE.com", false},     // differs only in case
        {"example.com", false},     // the same
        {"foo.org ", true},         // a trailing space is part of the entry
        {"www.example.com", true},  // whole-string comparison, not suffix
        {"Straße.de", false},       // case folding beyond ASCII
        {"", false},                // an empty keyword would match everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        List list{"example.com", "foo.org", "STRASSE.DE"};
        const List before = list;
        EXPECT_EQ(AddEntry(list, c.text), c.added);
        List expected = before;
        if (c.added) {
            expected.push_back(c.text);
        }
        EXPECT_EQ(list, expected);
    }
}

TEST(SiteListEditingTest, RemoveTakesTheSelectedEntriesOnly) {
    const struct {
        List list;
        std::vector<int> selected;
        List left;
    } cases[] = {
        {{"a", "b", "c", "d"}, {0, 2, 3}, {"b"}},
        {{"a", "b", "c", "d"}, {3, 0, 1}, {"c"}},    // any order
        {{"a", "b", "c", "d"}, {0, 1}, {"c", "d"}},  // neighbours
        {{"a", "a", "b"}, {1}, {"a", "b"}},          // duplicates by position
        {{"a", "b"}, {1, 1, 5, -1}, {"a"}},          // repeats and strays ignored
        {{}, {0}, {}},
        {{"a", "b"}, {}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        List list = c.list;
        RemoveSelected(list, c.selected);
        EXPECT_EQ(list, c.left) << ::testing::PrintToString(c.list) << " minus "
                                << ::testing::PrintToString(c.selected);
    }
}

TEST(SiteListEditingTest, CopyAndMoveKeepEachEntryOnceInListOrder) {
    const struct {
        std::vector<int> selected;
        List right;     // after copying from left to right
        List leftMove;  // left after a move (copy, then remove)
    } cases[] = {
        // c is already on the right as C: it leaves the left but stays there once.
        {{4, 0, 2}, {"C", "x", "a", "e"}, {"b", "d"}},
        {{1}, {"C", "x", "b"}, {"a", "c", "d", "e"}},
        {{}, {"C", "x"}, {"a", "b", "c", "d", "e"}},
        {{0, 1, 2, 3, 4}, {"C", "x", "a", "b", "d", "e"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected));
        const List left{"a", "b", "c", "d", "e"};
        List right{"C", "x"};
        CopySelected(left, c.selected, right);
        EXPECT_EQ(right, c.right);

        List moveLeft = left;
        List moveRight{"C", "x"};
        CopySelected(moveLeft, c.selected, moveRight);
        RemoveSelected(moveLeft, c.selected);
        EXPECT_EQ(moveRight, c.right);
        EXPECT_EQ(moveLeft, c.leftMove);
    }
}

TEST(SiteListEditingTest, DragTextListsIncreasingPositions) {
    EXPECT_EQ(DragText({0, 3}), "0|3");
    EXPECT_EQ(DragText({3, 0, 3}), "0|3");
    EXPECT_EQ(DragText({12}), "12");
    EXPECT_EQ(DragText({}), "");
}

TEST(SiteListEditingTest, DropTakesEntriesOfTheOtherListUntilABadPart) {
    const struct {
        std::string text;
        List target;
        long error;  // 0 when the drop completes
    } cases[] = {
        {"0|3", {"B", "a", "d"}, 0},
        {"3|0", {"B", "d", "a"}, 0},  // in the order dragged
        {"1", {"B"}, 0},              // b is already there as B
        {"", {"B"}, 0},               // nothing dragged
        {"0|x|2", {"B", "a"}, kErrTypeMismatch},
        {"0|9|2", {"B", "a"}, kErrSubscript},  // past the end of the other list
        {"0|4", {"B", "a"}, kErrSubscript},
        {"2|", {"B", "c"}, kErrTypeMismatch},  // an empty part
        {"-1|0", {"B"}, kErrTypeMismatch},
        {" 1", {"B"}, kErrTypeMismatch},
    };
    const List other{"a", "b", "c", "d"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        List target{"B"};
        long error = 0;
        try {
            DropText(c.text, other, target);
        } catch (const VbError& e) {
            error = e.number;
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(target, c.target);
    }
}

TEST(SiteListEditingTest, DropOntoTheSameListReadsItAtTheDraggedPositions) {
    List list{"a", "b"};
    DropText("0|1", list, list);
    EXPECT_EQ(list, (List{"a", "b"}));
    CopySelected(list, {0, 1}, list);
    EXPECT_EQ(list, (List{"a", "b"}));
}

}  // namespace
}  // namespace vz
