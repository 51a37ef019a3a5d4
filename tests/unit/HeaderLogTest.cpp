#include "downloads/HeaderLog.h"

#include <gtest/gtest.h>

#include <string>

namespace vz {
namespace {

TEST(HeaderLogTest, EntryFormats) {
    EXPECT_EQ(BeginTransactionEntry(3, "http://h/a", "Accept: */*\r\nUser-Agent: x\r\n"),
              "ProtocolHandlerOnBeginTransaction<<<wbUID>>> 3\r\n"
              "<<<URL>>>http://h/a\r\n"
              "RequestHeaders>>>\r\n"
              "Accept: */*\r\nUser-Agent: x\r\n");
    // A redirect hop: where it goes and the headers of the redirect.
    EXPECT_EQ(ResponseEntry(1, "http://h/old", "Location: /new\r\n", "http://h/new",
                            "Referer: http://h/\r\n"),
              "ProtocolHandlerOnResponse<<<wbUID>>> 1\r\n"
              "<<<URL>>>http://h/old\r\n"
              "<<<RedirectedURL>>> http://h/new\r\n"
              "<<<RedirectHeaders>>>\r\n"
              "Referer: http://h/\r\n"
              "<<<ResponseHeaders>>>\r\n"
              "Location: /new\r\n");
    // A plain response still has both redirect lines, empty.
    EXPECT_EQ(ResponseEntry(12, "http://h/new", "Content-Type: text/html\r\n", "", ""),
              "ProtocolHandlerOnResponse<<<wbUID>>> 12\r\n"
              "<<<URL>>>http://h/new\r\n"
              "<<<RedirectedURL>>> \r\n"
              "<<<RedirectHeaders>>>\r\n"
              "<<<ResponseHeaders>>>\r\n"
              "Content-Type: text/html\r\n");
    EXPECT_EQ(BeforeNavigateEntry("http://h/"), "BeforeNavigate2<<<URL>>> http://h/");
    EXPECT_EQ(DocumentCompleteEntry("http://h/"), "DocumentComplete<<<URL>>> http://h/");
}

TEST(HeaderLogTest, AppendsEndWithCrLfAndAreValidText) {
    HeaderLog log(1000);
    auto a = log.Add("one");
    EXPECT_EQ(a.text, "one\r\n");
    EXPECT_EQ(a.dropChars, 0u);
    // Bytes that are not UTF-8 are shown replaced; the characters are counted as shown.
    a = log.Add("caf\xE9");
    EXPECT_EQ(a.text, "caf\xEF\xBF\xBD\r\n");
    EXPECT_EQ(log.Bytes(), 5u + 8u);
    EXPECT_EQ(log.Chars(), 5u + 6u);
    log.Clear();
    EXPECT_EQ(log.Bytes(), 0u);
    EXPECT_EQ(log.Entries(), 0u);
}

// The log keeps the newest entries within its limit and gives up whole old ones; the
// characters to drop are those of the dropped entries, so the view cuts at an entry's
// start.
TEST(HeaderLogTest, OldEntriesAreDroppedWholeToStayWithinTheLimit) {
    HeaderLog log(100);
    const std::string e30(28, 'a');                            // 30 bytes with CR LF
    const std::string e2 = "\xC3\xA9" + std::string(26, 'b');  // é: 30 bytes, 29 chars
    EXPECT_EQ(log.Add(e30).dropChars, 0u);
    EXPECT_EQ(log.Add(e2).dropChars, 0u);
    EXPECT_EQ(log.Add(e30).dropChars, 0u);
    EXPECT_EQ(log.Bytes(), 90u);
    auto a = log.Add(e30);  // 120 > 100: the first goes
    EXPECT_EQ(a.dropChars, 30u);
    EXPECT_EQ(a.droppedEntries, 1u);
    EXPECT_EQ(log.Bytes(), 90u);
    a = log.Add(std::string(58, 'c'));  // 60 bytes: two more go, one of them with é
    EXPECT_EQ(a.dropChars, 29u + 30u);
    EXPECT_EQ(a.droppedEntries, 2u);
    EXPECT_EQ(log.Bytes(), 90u);
    EXPECT_EQ(log.Entries(), 2u);
    for (int i = 0; i < 1000; ++i) {
        log.Add(std::string(static_cast<std::size_t>(i % 70), 'x'));
        ASSERT_LE(log.Bytes(), log.Limit());
    }
}

TEST(HeaderLogTest, AnEntryLargerThanTheLimitIsCutAndReplacesEverything) {
    HeaderLog log(50);
    log.Add("old");
    const auto a = log.Add(std::string(47, 'x') + "\xC3\xA9" + std::string(100, 'y'));
    EXPECT_EQ(a.dropChars, 5u);
    EXPECT_EQ(a.text, std::string(47, 'x') + "\r\n") << "cut before the split character";
    EXPECT_LE(log.Bytes(), 50u);
    EXPECT_EQ(log.Entries(), 1u);
}

}  // namespace
}  // namespace vz
