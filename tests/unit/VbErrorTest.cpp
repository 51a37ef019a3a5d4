/*
 * Checks conversions and indexing against the classic rules, with failures thrown as VbError
 * carrying the error number and description.
 */
#include "core/VbError.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz {
namespace {

TEST(VbErrorTest, ConversionsFollowTheClassicRules) {
    struct Case {
        const char* text;
        long expected;
    } cases[] = {
        {"42", 42},         {"  -7 ", -7}, {"2.5", 2},
        {"3.5", 4},         {"-2.5", -2},  {"&H10", 16},
        {"&HFFFFFFFF", -1}, {"1e3", 1000}, {"2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLng(c.text), c.expected) << c.text;
    }
}

TEST(VbErrorTest, BadTextIsATypeMismatchAndBigNumbersOverflow) {
    // Empty, blank, partly numeric, C-style hex, a bare "&H", special floating values and a comma
    // decimal are all error 13.
    for (const char* bad : {"", "  ", "abc", "12abc", "0x10", "inf", "nan", "&H", "1,5"}) {
        try {
            CLng(bad);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const VbError& e) {
            EXPECT_EQ(e.number, 13) << bad;
            EXPECT_EQ(e.description, "Type mismatch");
        }
    }
    try {
        // One more than the largest 32-bit value is error 6 rather than a type mismatch.
        CLng("2147483648");
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.number, 6);
    }
    // 40000 is beyond the 16-bit range that CInt allows.
    EXPECT_THROW(CInt("40000"), VbError);
}

TEST(VbErrorTest, Booleans) {
    EXPECT_TRUE(CBool("True"));
    EXPECT_TRUE(CBool("TRUE"));
    EXPECT_FALSE(CBool("false"));
    // "-1" and "0" convert as numbers; words other than True and False are rejected.
    EXPECT_TRUE(CBool("-1"));
    EXPECT_FALSE(CBool("0"));
    EXPECT_THROW(CBool("yes"), VbError);
}

TEST(VbErrorTest, BadIndexesAreSubscriptOutOfRange) {
    std::vector<int> v{1, 2};
    EXPECT_EQ(At(v, 1), 2);
    // Both one below the start and one past the end of the two elements give error 9.
    for (long i : {-1L, 2L}) {
        try {
            At(v, i);
            ADD_FAILURE();
        } catch (const VbError& e) {
            EXPECT_EQ(e.number, 9);
            EXPECT_EQ(e.description, "Subscript out of range");
        }
    }
}

}  // namespace
}  // namespace vz
