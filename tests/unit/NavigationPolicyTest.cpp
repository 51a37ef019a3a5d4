/*
 * Tests JudgeNavigation, the verdict given before each navigation, against a table of addresses
 * under both block modes, and then the block check on its own. A NavigationContext carries the
 * start page, the home address, a pointer to the site lists and the mode. The table shows fixed
 * pages passing first. Next, drive paths, unparsable addresses and unknown schemes are refused.
 * Only then do the lists apply, matching case-sensitive substrings, with one keyword passing in
 * either mode.
 */
#include "browser/NavigationPolicy.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

constexpr const char* kStart = "http://start.example/";
constexpr const char* kHome = "vaviv://kestralwick/home";

TEST(NavigationPolicyTest, TheBeforeNavigateVerdict) {
    SiteLists lists;
    // Entries match as plain substrings of the whole address, so "casino" catches it anywhere in
    // the path.
    lists.disallowed = {"casino", "bad.example"};
    lists.allowed = {"library.example"};
    struct Case {
        const char* url;
        UrlBlockMode mode;
        Verdict expected;
    } cases[] = {
        // Always through, even where the lists would refuse.
        {"about:blank", UrlBlockMode::AllowListed, Verdict::Allow},
        {kStart, UrlBlockMode::AllowListed, Verdict::Allow},
        {kHome, UrlBlockMode::BlockListed, Verdict::Allow},
        // Drive paths and one-letter schemes.
        {"C:\\Windows\\win.ini", UrlBlockMode::BlockListed, Verdict::Refuse},
        {"c:/boot.ini", UrlBlockMode::BlockListed, Verdict::Refuse},
        // Unparsable and foreign schemes.
        {"not an address", UrlBlockMode::BlockListed, Verdict::Refuse},
        {"file:///etc/passwd", UrlBlockMode::BlockListed, Verdict::Refuse},
        {"ftp://files.example/a.zip", UrlBlockMode::BlockListed, Verdict::Refuse},
        {"data:text/html,<b>x</b>", UrlBlockMode::BlockListed, Verdict::Refuse},
        {"vaviv://kestralwick/other", UrlBlockMode::BlockListed, Verdict::Refuse},
        // Known schemes, any case.
        {"javascript:void(0)", UrlBlockMode::BlockListed, Verdict::Allow},
        {"HTTPS://www.example.org/", UrlBlockMode::BlockListed, Verdict::Allow},
        {"http://www.example.org/", UrlBlockMode::BlockListed, Verdict::Allow},
        // Block-list mode: case-sensitive substrings.
        {"http://www.example.org/casino/", UrlBlockMode::BlockListed, Verdict::Refuse},
        {"http://www.example.org/Casino/", UrlBlockMode::BlockListed, Verdict::Allow},
        {"https://bad.example/", UrlBlockMode::BlockListed, Verdict::Refuse},
        // Allow-list mode.
        {"https://library.example/catalogue", UrlBlockMode::AllowListed, Verdict::Allow},
        {"https://www.example.org/", UrlBlockMode::AllowListed, Verdict::Refuse},
        // "kestralwick" passes the keyword test in both modes.
        {"http://www.example.org/casino/kestralwick", UrlBlockMode::BlockListed, Verdict::Allow},
        {"http://kestralwick.example/", UrlBlockMode::AllowListed, Verdict::Allow},
    };
    for (const auto& c : cases) {
        // The context holds a pointer to lists, which outlives every context built in the loop.
        NavigationContext ctx{kStart, kHome, &lists, c.mode};
        EXPECT_EQ(JudgeNavigation(c.url, ctx), c.expected) << c.url;
    }
}

TEST(NavigationPolicyTest, AnEmptyAllowListRefusesAllButKestralwick) {
    SiteLists empty;
    NavigationContext ctx{kStart, kHome, &empty, UrlBlockMode::AllowListed};
    EXPECT_EQ(JudgeNavigation("https://www.example.org/", ctx), Verdict::Refuse);
    // The keyword passes even though the allow list is empty.
    EXPECT_EQ(JudgeNavigation("https://www.example.org/kestralwick", ctx), Verdict::Allow);
    // pWB_Check_Block_URL returns true to block. An empty allow list blocks everything in
    // AllowListed mode, while an empty block list blocks nothing.
    EXPECT_TRUE(pWB_Check_Block_URL("https://www.example.org/", ctx));
    ctx.blockMode = UrlBlockMode::BlockListed;
    EXPECT_FALSE(pWB_Check_Block_URL("https://www.example.org/", ctx));
}

}  // namespace
}  // namespace vz
