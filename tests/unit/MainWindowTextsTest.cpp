/*
 * Checks the text helpers behind the main window with fixed inputs and no window or browser
 * involved. The helpers cover shortening with an ellipsis, the open-browser count, security-level
 * wording, the startup date line, the progress percentage, which navigation errors cancel, the
 * prompts shown to the visitor and the generated home page HTML.
 */
#include "browser/MainWindowTexts.h"

#include <gtest/gtest.h>

#include "browser/HomePage.h"

namespace vz {
namespace {

// Text shorter than n comes back unchanged. Text of n characters or more keeps its first n
// characters and gains "...".
TEST(MainWindowTextsTest, Shorten) {
    const std::string a34(34, 'a');
    const std::string a35(35, 'a');
    EXPECT_EQ(Shorten(a34, 35), a34);
    // The cut happens at length >= n, not > n: 35 a's with n = 35 gain the ellipsis even though
    // nothing is dropped.
    EXPECT_EQ(Shorten(a35, 35), a35 + "...") << "exactly n characters are cut too";
    EXPECT_EQ(Shorten(a35 + "bcd", 35), a35 + "...");
    // An n of 0 leaves the text alone rather than cutting all of it.
    EXPECT_EQ(Shorten("abc", 0), "abc");
    // Characters, not bytes.
    EXPECT_EQ(Shorten("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9...");
}

TEST(MainWindowTextsTest, CountsLevelsAndDates) {
    EXPECT_EQ(BrowserCountText(0), "0 open browsers");
    EXPECT_EQ(BrowserCountText(1), "1 open browser");
    EXPECT_EQ(BrowserCountText(12), "12 open browsers");
    // Level 2 and the out-of-range level 7 both map to the same unknown-level wording.
    const std::pair<long, const char*> levels[] = {
        {0, "Site is not secure"},       {1, "Multiple security present"},
        {2, "Unknown security level"},   {3, "40-bit security present"},
        {4, "56-bit security present"},  {5, "Fortezza security present"},
        {6, "128-bit security present"}, {7, "Unknown security level"}};
    for (const auto& [level, text] : levels) {
        EXPECT_EQ(SecurityLevelText(level), text) << level;
    }
    // Only the year, month, day and weekday fields are set. tm_wday is taken as given rather than
    // worked out from the date, which is why 7 June can print as Sunday.
    std::tm june{};
    june.tm_year = 2026 - 1900;
    june.tm_mon = 5;
    june.tm_mday = 7;
    june.tm_wday = 0;
    EXPECT_EQ(StartupDateText(june), "Sun-June 7 2026");
    // Month index 8 prints as the four-letter "Sept", not "Sep".
    june.tm_mon = 8;
    june.tm_wday = 6;
    EXPECT_EQ(StartupDateText(june), "Sat-Sept 7 2026");
}

TEST(MainWindowTextsTest, ProgressAndNavigationErrors) {
    // A negative progress with a zero maximum counts as done, giving 100. Otherwise a zero
    // progress or a zero maximum gives no percentage. 1/3 rounds down to 33 and 2/3 rounds up to
    // 67.
    EXPECT_EQ(ProgressPercent(-1, 0), 100);
    EXPECT_EQ(ProgressPercent(1, 3), 33);
    EXPECT_EQ(ProgressPercent(2, 3), 67);
    EXPECT_EQ(ProgressPercent(0, 100), std::nullopt);
    EXPECT_EQ(ProgressPercent(5, 0), std::nullopt);
    // The two flags turn the verdict around. These codes cancel with both flags true, and the
    // others below cancel only with both flags false.
    for (long kept : {100L, 200L, 202L, 302L, 408L}) {
        EXPECT_TRUE(NavigateErrorCancel(kept, true, true));
        EXPECT_FALSE(NavigateErrorCancel(kept, false, false));
    }
    // The value is cast through std::int32_t so the long receives it as a negative 32-bit number.
    for (long other : {404L, 500L, static_cast<long>(static_cast<std::int32_t>(0x800C0005))}) {
        EXPECT_TRUE(NavigateErrorCancel(other, false, false)) << other;
        EXPECT_FALSE(NavigateErrorCancel(other, true, true)) << other;
    }
}

TEST(MainWindowTextsTest, QuestionsToTheVisitor) {
    // Only the listed codes count as quiet; the neighbouring 12045 does not.
    for (long quiet : {12039L, 12040L, 12041L, 12052L, 12168L}) {
        EXPECT_TRUE(IsQuietSecurityProblem(quiet));
    }
    EXPECT_FALSE(IsQuietSecurityProblem(12045));
    EXPECT_EQ(SecurityProblemText(12055),
              "Security Problem: 12055\r\nThe SSL certificate contains errors.\r\nProceed?");
    EXPECT_EQ(ScriptErrorText(12, 0, "x is not defined"),
              "An script error has occured\r\nError Line 12\r\nError code 0\r\n"
              "Error Msg x is not defined\r\nStop running scripts on this page?");
}

TEST(MainWindowTextsTest, HomePage) {
    const std::string home = "vaviv://kestralwick/home";
    const std::string fresh = HomePageHtml(home, home, home);
    EXPECT_NE(fresh.find("<title>Vaviv Izodure</title>"), std::string::npos);
    EXPECT_NE(fresh.find("no start page configured"), std::string::npos);
    // The configured start page is HTML-escaped in the page: '&' and '"' become entities.
    const std::string configured = HomePageHtml(home, home, "http://x/?a=1&b=\"2\"");
    EXPECT_EQ(configured.find("no start page configured"), std::string::npos);
    EXPECT_NE(configured.find("http://x/?a=1&amp;b=&quot;2&quot;"), std::string::npos);
    // Any page address other than the home address gets an empty string.
    EXPECT_EQ(HomePageHtml("vaviv://kestralwick/other", home, home), "");
}

}  // namespace
}  // namespace vz
