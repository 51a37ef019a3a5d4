/*
 * Tests the rules that turn a download's address and server reply into a file on disk, a progress
 * display and visitor messages. Most functions are checked case by case against exact text.
 * TransferMeter alone keeps state: its start time is set once and read by later rate queries.
 * DownloadUrlRefusal is checked against a NavigationContext that carries the block list and its
 * mode.
 */
#include "downloads/DownloadRules.h"

#include <gtest/gtest.h>

#include <string>

#include "downloads/SafeFileName.h"

namespace vz {
namespace {

TEST(DownloadRulesTest, DownloadableExtensionsAreASubstringTest) {
    struct Case {
        const char* extension;
        bool downloadable;
    } cases[] = {
        {".zip", true}, {".ZIP", true},  {".Mp3", true},   {".av", true},    {".avi", true},
        {".mpe", true}, {".wm", true},   {"zi", true},     {".", true},      {",", true},
        {"", false},    {".txt", false}, {".html", false}, {".zipx", false}, {".tar.gz", false},
    };
    // The extension is looked up, ignoring case, as a piece of one list text. Fragments such as
    // ".av", "zi", "." or "," therefore pass. The empty string fails, and so does anything longer
    // than a listed extension, such as ".zipx".
    for (const auto& c : cases) {
        EXPECT_EQ(IsUrlDownloadable(c.extension), c.downloadable) << c.extension;
    }
}

TEST(DownloadRulesTest, UrlDecodeTurnsPlusAndEscapesIntoText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"my%20file.zip", "my file.zip"},
        {"a+b", "a b"},
        {"%41%42%4a%4A", "ABJJ"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz1", "%zz1"},
        {"%%41", "%A"},
        {"%2e%2e%2fx", "../x"},
        {"", ""},
    };
    // Traced: "+" becomes a space, and "%" followed by two hex digits of either case is decoded. A
    // "%" without two hex digits after it stays as written, so "%%41" keeps the first "%" and
    // decodes "%41" to "A". Decoding can also produce "../".
    for (const auto& c : cases) {
        EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
    }
}

// Without a dialog the suggested name is used as given, but it can never name a place
// outside the download folder or a hidden file in it.
TEST(DownloadRulesTest, TargetPathKeepsHostileNamesInsideTheFolder) {
    const std::string folder = "/srv/kiosk/downloads";
    struct Case {
        std::string suggested;
        std::string name;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"my%20file.zip", "my%20file.zip"},  // not decoded without a dialog
        {"../../.bashrc", "_._.bashrc"},
        {"../../evil.sh", "_._evil.sh"},
        {"a/b", "a_b"},
        {".hidden", "hidden"},
        {"tab\tnew\nline\x01.zip", "tabnewline.zip"},
        {"..", "download"},
        {"", "download"},
        {std::string(300, 'x') + ".zip", std::string(196, 'x') + ".zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        // With or without a trailing slash on the folder, exactly one "/" joins folder and name.
        // Slashes become underscores, no "../" remains, and leading dots and control characters
        // are removed. A name left empty becomes "download". A 300-character stem is cut to 196,
        // so with ".zip" the name is 200 bytes.
        EXPECT_EQ(DownloadTargetPath(folder, c.suggested), folder + "/" + c.name);
        EXPECT_EQ(DownloadTargetPath(folder + "/", c.suggested), folder + "/" + c.name);
    }
}

TEST(DownloadRulesTest, LongNamesAreFittedKeepingTheirExtension) {
    const std::string e = "\xC3\xA9";  // two bytes
    struct Case {
        std::string name;
        std::size_t max;
        std::string fitted;
    } cases[] = {
        {"short.zip", 20, "short.zip"},
        {"abcdefghij.zip", 10, "abcdef.zip"},
        {"abc" + e + "defg.zip", 8, "abc.zip"},  // never half a character
        {"abcdefghij", 4, "abcd"},
        {"a.verylongextension", 10, "a.verylong"},
    };
    for (const auto& c : cases) {
        // The stem is cut to max minus the extension's length, so "abcdefghij.zip" at 10 keeps 6 +
        // 4 bytes. A cut that would split the two-byte character drops it whole, giving 7 bytes
        // instead of 8. Without an extension, or when the extension alone is too long, the front
        // of the name is kept.
        EXPECT_EQ(FitFileName(c.name, c.max), c.fitted) << c.name;
    }
    EXPECT_LE(SuggestedDownloadName(std::string(400, 'n') + ".pdf").size(), kMaxDownloadNameBytes);
}

TEST(DownloadRulesTest, MessageTexts) {
    EXPECT_EQ(DownloadFinishedText("http://h/a.zip"), "Download Finished >> http://h/a.zip");
    EXPECT_EQ(DownloadCancelledText("http://h/a.zip"), "Download Cancelled >> http://h/a.zip");
    EXPECT_EQ(DownloadErrorText("http://h/a.zip", "Not Found"),
              "Unable to download http://h/a.zip due to errors.\r\nNot Found");
    struct Case {
        long status;
        const char* text;  // null: passes
    } cases[] = {
        {200, nullptr},
        {206, nullptr},
        {302, nullptr},
        {399, nullptr},
        {301, "OnFileDLResponse - Server error. CODE:  - Moved Permanently"},
        {404, "OnFileDLResponse - Server error. CODE:  - Not Found"},
        {500, "OnFileDLResponse - Server error. CODE:  - Server error"},
        {599, "OnFileDLResponse - Server error. CODE:  - N/A"},
    };
    // Of the listed 2xx and 3xx codes all pass except 301. A failure names the reason phrase, or
    // N/A for a code with none.
    for (const auto& c : cases) {
        const auto text = ServerErrorText(c.status);
        if (c.text) {
            ASSERT_TRUE(text) << c.status;
            EXPECT_EQ(*text, c.text);
        } else {
            EXPECT_FALSE(text) << c.status;
        }
    }
}

TEST(DownloadRulesTest, ExtractPureFilename) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://host/dir/Mov.zip", "Mov.zip"},
        {"http://host/dir/Mov.zip?x=1#top", "Mov.zip"},
        {"http://host/dir/my%20file.zip", "my file.zip"},
        {"http://host/", ""},
        {"http://host", ""},
        // Not an address: the text after the last "/".
        {"not an address/dir/file.zip?x=1#y", "file.zip"},
        {"not an address/dir/", "dir"},
        {"/file.zip", ""},
        {"plain", ""},
        {"a b/c#d?e", "c"},
    };
    // From a parsed address: the last path segment without query or fragment, percent-decoded, or
    // "" when the path names no file. Other text gives the segment after its last "/", cut at "#"
    // or "?". A lone leading "/" or no "/" at all gives "".
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractPureFilename(c.url), c.name) << c.url;
    }
}

TEST(DownloadRulesTest, RenamingCounterAndNames) {
    struct Case {
        const char* counter;
        const char* next;
    } cases[] = {
        {"100", "101"}, {"101", "102"}, {"  7", "8"}, {"", "1"},
        {"abc", "1"},   {"12ab", "13"}, {"-5", "-4"}, {"0099", "100"},
    };
    // The counter is the integer at the start of the text after spaces, or 0 when there is none,
    // plus one. "12ab" gives 13, "abc" gives 1, and "0099" loses its zeros.
    for (const auto& c : cases) {
        EXPECT_EQ(NextRenameCounter(c.counter), c.next) << c.counter;
    }
    EXPECT_EQ(RenamedFileName("101", "_Mov", ".zip"), "101_Mov.zip");
    EXPECT_EQ(RenamedFileName("102", "_Mov", ""), "102_Mov");
    // Counter, text and extension are joined and then cleaned like a download name, so "1/../x.sh"
    // becomes "1_._x.sh".
    EXPECT_EQ(RenamedFileName("1", "/../x", ".sh"), "1_._x.sh");
    // Joined, the parts read "...zip", and cleaning leaves only "zip".
    EXPECT_EQ(RenamedFileName("", "..", ".zip"), "zip");
    const std::string longName = RenamedFileName("1", std::string(400, 'y'), ".zip");
    EXPECT_LE(longName.size(), kMaxFileNameBytes);
}

TEST(DownloadRulesTest, ContentLengthFromResponseHeaders) {
    // The header name is matched without regard to case. text keeps everything after the colon,
    // spaces included, and bytes is its number. A reply without Content-Length, such as a chunked
    // one, gives no value.
    auto length = ContentLengthOf("Content-Type: application/zip\r\nContent-Length: 300000\r\n");
    ASSERT_TRUE(length);
    EXPECT_EQ(length->text, " 300000");
    EXPECT_EQ(length->bytes, 300000);
    length = ContentLengthOf("content-length:   42\r\nX: y\r\n");
    ASSERT_TRUE(length);
    EXPECT_EQ(length->text, "   42");
    EXPECT_EQ(length->bytes, 42);
    length = ContentLengthOf("CONTENT-LENGTH: 7");  // no line end
    ASSERT_TRUE(length);
    EXPECT_EQ(length->bytes, 7);
    EXPECT_FALSE(ContentLengthOf("Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"));
}

TEST(DownloadRulesTest, PercentAndNumbers) {
    // Rounded to the nearest whole percent: 1 of 3 is 33.3 and gives 33, and 2 of 3 is 66.7 and
    // gives 67. A zero total gives no value.
    EXPECT_EQ(PercentOf(50, 200), 25);
    EXPECT_EQ(PercentOf(1, 3), 33);
    EXPECT_EQ(PercentOf(2, 3), 67);
    EXPECT_EQ(PercentOf(300000, 300000), 100);
    EXPECT_FALSE(PercentOf(10, 0));
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"}, {12.0, "12"}, {0.004, "0"}, {0.456, "0.46"}, {1234.5678, "1234.57"},
    };
    // At most two decimals, rounded, with trailing zeros and a bare point dropped.
    for (const auto& c : cases) {
        EXPECT_EQ(PlainNumber(c.value), c.text) << c.value;
    }
}

// The rate comes from the monotonic clock, so a download that runs across midnight (or
// across a change of the system clock) still shows it.
TEST(DownloadRulesTest, TransferRateUsesElapsedMonotonicTime) {
    using namespace std::chrono;
    TransferMeter meter;
    const auto t0 = TransferMeter::Clock::time_point(hours(23) + minutes(59) + seconds(59));
    EXPECT_FALSE(meter.RateText(1000, t0)) << "not started";
    // Only the first Start sets the start time.
    meter.Start(t0);
    meter.Start(t0 + seconds(5));  // later file events keep the first start
    EXPECT_FALSE(meter.RateText(5000, t0 + milliseconds(900))) << "less than a second";
    EXPECT_EQ(meter.RateText(0, t0 + seconds(2)), std::nullopt) << "nothing received";
    // Two seconds later the clock of the day would read 00:00:01, before the start.
    EXPECT_EQ(meter.RateText(50000, t0 + seconds(2)), "Transfer rate: 25 KB/s");
    // 1000 bytes in 3 seconds is 333.33 bytes a second, shown as 0.33. A KB is 1000 bytes here, as
    // 50000 bytes in 2 seconds showed 25.
    EXPECT_EQ(meter.RateText(1000, t0 + seconds(3)), "Transfer rate: 0.33 KB/s");
    meter.Reset();
    EXPECT_FALSE(meter.Started());
}

TEST(DownloadRulesTest, ManagerFetchesOnlyAllowedWebAddresses) {
    SiteLists lists;
    lists.disallowed = {"casino"};
    NavigationContext ctx;
    ctx.kioskStartUrl = "about:blank";
    ctx.kioskHomeUrl = "http://kestralwick.example/";
    ctx.blockCopy = &lists;
    ctx.blockMode = UrlBlockMode::BlockListed;
    struct Case {
        const char* url;
        const char* refusalStart;  // "" when allowed
    } cases[] = {
        {"http://127.0.0.1:8080/Mov.zip", ""},
        {"https://example.com/a.pdf", ""},
        {"file:///etc/passwd", "Only web addresses"},
        {"/etc/passwd", "Only web addresses"},
        {"C:\\boot.ini", "Only web addresses"},
        {"ftp://example.com/a.zip", "Only web addresses"},
        {"javascript:alert(1)", "Only web addresses"},
        {"about:blank", "Only web addresses"},
        {"http://casino.example/a.zip", "This address is not allowed"},
    };
    for (const auto& c : cases) {
        // Only http and https addresses pass, not even the kiosk's own start address otherwise. An
        // allowed scheme is then checked against the disallowed list, whose entry "casino" appears
        // in the last address. Every refusal starts with its reason and names the address.
        const std::string refusal = DownloadUrlRefusal(c.url, ctx);
        EXPECT_EQ(refusal.rfind(c.refusalStart, 0), 0u) << c.url << ": " << refusal;
        EXPECT_EQ(refusal.empty(), std::string(c.refusalStart).empty()) << c.url;
        if (!refusal.empty()) {
            EXPECT_NE(refusal.find(c.url), std::string::npos) << "the visitor sees which";
        }
    }
}

TEST(DownloadRulesTest, LastRenameFileFormat) {
    // Counter and text are joined by one "|" and closed by CRLF. Parsing needs a "|", and the text
    // ends at the line end or at the next "|". An empty counter is accepted.
    EXPECT_EQ(FormatLastRename("100", "_Mov"), "100|_Mov\r\n");
    struct Case {
        const char* content;
        bool parsed;
        const char* counter;
        const char* text;
    } cases[] = {
        {"100|_Mov\r\n", true, "100", "_Mov"},
        {"100|_Mov", true, "100", "_Mov"},
        {"7|a|b\r\n", true, "7", "a"},  // a text holding "|" is cut there
        {"|x", true, "", "x"},
        {"100 _Mov", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto r = ParseLastRename(c.content);
        ASSERT_EQ(r.has_value(), c.parsed) << c.content;
        if (r) {
            EXPECT_EQ(r->counter, c.counter);
            EXPECT_EQ(r->text, c.text);
        }
    }
}

}  // namespace
}  // namespace vz
