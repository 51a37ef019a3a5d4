/*
 * Tests cFastCat, a paged text builder that counts its length in UTF-16 code units and has a fixed
 * capacity of kPageCount pages. Pages are allocated only as text reaches them and are kept across
 * Clear for reuse. An append that would pass the capacity throws VbError 9 and leaves the text as
 * it was. Utf8ToUtf16 supplies the expected unit counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/TextCodec.h"
#include "core/VbError.h"
#include "core/cFastCat.h"

namespace vz {
namespace {

// Page size in UTF-16 code units; the tests below show Capacity equals kPageCount times this.
constexpr std::size_t kPage = cFastCat::kPageChars;

// Appending must fail with error 9 and leave the builder as it was.
void ExpectOutOfRange(cFastCat& cat, const std::string& text) {
    // Saving the value first lets the check after the catch prove that the failed append added
    // nothing.
    const std::string before = cat.Value();
    try {
        cat.Append(text);
        ADD_FAILURE() << "appending " << Utf8ToUtf16(text).size() << " characters to "
                      << Utf8ToUtf16(before).size() << " did not fail";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number, 9);
        EXPECT_EQ(e.description, "Subscript out of range");
    }
    EXPECT_EQ(cat.Value(), before);
}

TEST(cFastCatTest, StartsWithOneEmptyPageOfTheClassicSize) {
    const cFastCat cat;
    EXPECT_EQ(cat.Value(), "");
    EXPECT_EQ(cat.Length(), 0u);
    EXPECT_EQ(cat.PagesAllocated(), 1u);
    // kPageBytes and Capacity are pinned to fixed numbers.
    EXPECT_EQ(cFastCat::kPageBytes, 4096u);
    EXPECT_EQ(cFastCat::Capacity(), 204800u);
}

TEST(cFastCatTest, ValueAfterClearIsEmptyAndOldTextDoesNotShowThrough) {
    cFastCat cat;
    cat.Append(std::string(kPage + 10, 'o'));
    cat.Clear();
    EXPECT_EQ(cat.Value(), "");
    cat.Append("new");
    EXPECT_EQ(cat.Value(), "new");
}

TEST(cFastCatTest, OnePageAndOneCharacterStartsTheSecondPage) {
    cFastCat cat;
    const std::string page(kPage, 'a');
    cat.Append(page);
    EXPECT_EQ(cat.PagesAllocated(), 1u);  // A full page alone needs no second one.
    cat.Append("b");
    EXPECT_EQ(cat.PagesAllocated(), 2u);
    EXPECT_EQ(cat.Value(), page + "b");
}

TEST(cFastCatTest, ManyAppendsGiveTheirConcatenation) {
    // Pieces of changing length, with characters of one to four UTF-8 bytes, so that page
    // ends fall everywhere, also between the two halves of a surrogate pair.
    const std::string pieces[] = {
        "x", "caf\xC3\xA9;",          "\xE2\x82\xAC 12,50\r\n", "\xF0\x9F\x98\x80",
        "",  "<a href=\"x\">link</a>"};
    cFastCat cat;
    std::string expected;
    std::size_t units = 0;
    // The loop stops at the first append that takes the total to at least 3 * kPage + 500 units,
    // so the text spills into a fourth page.
    for (int i = 0; units < 3 * kPage + 500; ++i) {
        const std::string& piece = pieces[i % std::size(pieces)];
        cat.Append(piece);
        expected += piece;
        units += Utf8ToUtf16(piece).size();
    }
    EXPECT_EQ(cat.Length(), units);
    EXPECT_EQ(cat.PagesAllocated(), 4u);
    EXPECT_EQ(cat.Value(), expected);
}

TEST(cFastCatTest, CountsCharactersAsUtf16CodeUnits) {
    cFastCat cat;
    const std::string emoji = "\xF0\x9F\x98\x80";  // Two code units.
    // kPage - 1 units plus a two-unit piece gives kPage + 1, so the pair straddles the page end
    // and a second page is needed.
    cat.Append(std::string(kPage - 1, 'a'));
    cat.Append(emoji);
    EXPECT_EQ(cat.Length(), kPage + 1);
    EXPECT_EQ(cat.PagesAllocated(), 2u);
    EXPECT_EQ(cat.Value(), std::string(kPage - 1, 'a') + emoji);
}

TEST(cFastCatTest, FullCapacityFitsAndOneMoreCharacterFails) {
    cFastCat cat;
    cat.Append(std::string(cFastCat::Capacity(), 'x'));
    EXPECT_EQ(cat.PagesAllocated(), cFastCat::kPageCount);
    EXPECT_EQ(cat.Length(), 204800u);
    // Appending nothing to a full builder is still allowed; only a non-empty append fails.
    cat.Append("");
    ExpectOutOfRange(cat, "y");
    EXPECT_EQ(cat.Value().size(), 204800u);
}

TEST(cFastCatTest, TextThatDoesNotFitIsNotAppendedInPart) {
    cFastCat cat;
    // Fills kPageCount - 1 full pages; with kPage - 1 more units exactly one unit stays free.
    for (std::size_t i = 0; i + 1 < cFastCat::kPageCount; ++i) {
        cat.Append(std::string(kPage, 'p'));
    }
    cat.Append(std::string(kPage - 1, 'q'));
    ExpectOutOfRange(cat, "ab");
    ExpectOutOfRange(cat, "\xF0\x9F\x98\x80");  // One character, but two code units.
    cat.Append("c");
    EXPECT_EQ(cat.Length(), cFastCat::Capacity());

    cFastCat fresh;
    // The oversize append is rejected before any page is allocated, so the count stays at the
    // initial 1.
    ExpectOutOfRange(fresh, std::string(cFastCat::Capacity() + 1, 'z'));
    EXPECT_EQ(fresh.PagesAllocated(), 1u);
}

TEST(cFastCatTest, ClearKeepsPagesForReuse) {
    cFastCat cat;
    cat.Append(std::string(3 * kPage, 'a'));
    EXPECT_EQ(cat.PagesAllocated(), 3u);
    cat.Clear();
    EXPECT_EQ(cat.PagesAllocated(), 3u);

    const std::string text = std::string(2 * kPage, 'b') + "c";
    cat.Append(text);
    EXPECT_EQ(cat.PagesAllocated(), 3u);
    EXPECT_EQ(cat.Value(), text);
    // 2 * kPage + 1 units plus kPage more reach 3 * kPage + 1, one unit past the three kept pages,
    // so a fourth is allocated.
    cat.Append(std::string(kPage, 'd'));
    EXPECT_EQ(cat.PagesAllocated(), 4u);
    EXPECT_EQ(cat.Value(), text + std::string(kPage, 'd'));
}

}  // namespace
}  // namespace vz
