/*
 * Tests how a captured document turns into the text sections of the information report, and how
 * those sections are searched and named. Page() supplies a fixed document whose general section is
 * spelled out in kActiveFields. The other tests feed small vectors straight into the per-section
 * formatters, or drive DocInfoReports, which builds a section only when it is first asked for and
 * drops every section when the document changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VbError.h"
#include "tools/DocInfoReport.h"

namespace vz {
namespace {

// Every field shown in the general section is filled. The inner HTML is never printed for the
// active document, only for a top document.
DocumentObject Page() {
    DocumentObject d;
    d.title = "Page";
    d.domain = "127.0.0.1";
    d.urlUnencoded = "http://127.0.0.1/a b";
    d.protocol = "HyperText Transfer Protocol";
    d.cookie = "k=v";
    d.referrer = "http://127.0.0.1/";
    d.lastModified = "01/02/2026 10:00:00";
    d.innerHTML = "<head></head><body>x</body>";
    return d;
}

// Each field is written as its label, " >> ", CRLF, a tab, the value and another CRLF.
const char kActiveFields[] =
    "<<<<<<<<ACTIVE DOCUMENT INFORMATION>>>>>>>\r\n"
    "TITLE >> \r\n\tPage\r\n"
    "DOMAIN >> \r\n\t127.0.0.1\r\n"
    "URL ADDRESS >> \r\n\thttp://127.0.0.1/a b\r\n"
    "PROTOCOL >> \r\n\tHyperText Transfer Protocol\r\n"
    "COOKIE >> \r\n\tk=v\r\n"
    "REFERRER >> \r\n\thttp://127.0.0.1/\r\n"
    "LAST MODIFIED >> \r\n\t01/02/2026 10:00:00\r\n";

TEST(DocInfoReport, GeneralInformationWithAndWithoutFrameset) {
    cFastCat builder;
    // Without a top document only the active block is produced.
    EXPECT_EQ(GeneralInformationReport(builder, Page(), nullptr), kActiveFields);

    DocumentObject top = Page();
    top.title = "Top";
    top.innerHTML = "<frameset></frameset>";
    // A top document adds a second block laid out like the first, followed by its inner HTML under
    // a source header.
    const std::string expected =
        std::string(kActiveFields) +
        "\r\n\r\n<<<<<<<<MAIN FRAMESET DOCUMENT INFORMATION>>>>>>>\r\n"
        "TITLE >> \r\n\tTop\r\n"
        "DOMAIN >> \r\n\t127.0.0.1\r\n"
        "URL ADDRESS >> \r\n\thttp://127.0.0.1/a b\r\n"
        "PROTOCOL >> \r\n\tHyperText Transfer Protocol\r\n"
        "COOKIE >> \r\n\tk=v\r\n"
        "REFERRER >> \r\n\thttp://127.0.0.1/\r\n"
        "LAST MODIFIED >> \r\n\t01/02/2026 10:00:00\r\n"
        "\r\n<<<<<<<<MAIN FRAMSET SOURCE>>>>>>>\r\n\r\n<frameset></frameset>";
    // The builder is reused: nothing of the first report may remain.
    EXPECT_EQ(GeneralInformationReport(builder, Page(), &top), expected);

    // With empty inner HTML the whole source block is left out, so the report ends with the last
    // modified line.
    top.innerHTML.clear();
    EXPECT_EQ(GeneralInformationReport(builder, Page(), &top),
              expected.substr(0, expected.find("\r\n<<<<<<<<MAIN FRAMSET SOURCE")));
}

TEST(DocInfoReport, TextCleanUp) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"    ", ""},
        {"  a  ", "a"},
        {"a   b", "a b"},  // one pair deleted, not shortened
        {"a    b", "ab"},
        {"a\n\nb", "ab"},  // LF from the engine counts as a line end
        {"a\r\n\r\n\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\n\n\n\nb\n", "ab\r\n"},
    };
    // Traced from the cases: leading and trailing spaces go. Inner spaces are removed two at a
    // time, so three leave one and four leave none. A bare LF counts as a line end and comes out
    // as CRLF. Line ends are also removed in pairs, so three become one and four vanish, while a
    // single trailing one stays.
    for (const auto& c : cases) {
        EXPECT_EQ(CleanDocumentText(c.in), c.out) << "[" << c.in << "]";
    }
}

TEST(DocInfoReport, AddressListSkipsEmptyAndContainedAddresses) {
    EXPECT_EQ(AddressListReport({}), "\r\n");
    EXPECT_EQ(AddressListReport({"", ""}), "\r\n");
    EXPECT_EQ(AddressListReport({"http://a/page", "", "HTTP://A/PAGE", "http://a/pag", "http://b/",
                                 "http://a/page2", "http://B/"}),
              "http://a/page\r\nhttp://b/\r\nhttp://a/page2\r\n");
}

TEST(DocInfoReport, ScriptEmbedFormAndFrameBlocks) {
    // Each script block ends its CODE value with an extra blank line, and empty fields still get
    // their label and tab.
    EXPECT_EQ(ScriptsReport({}), "\r\n");
    EXPECT_EQ(ScriptsReport({{"http://a/s.js", ""}, {"", "var x = 1;"}}),
              "<<<<<<<<<<<<<<<<<<<<BEGIN SCRIPT>>>>>>>>>>>>>>>>>>\r\n"
              "SOURCE >>\r\n\thttp://a/s.js\r\nCODE >>\r\n\t\r\n\r\n"
              "<<<<<<<<<<<<<<<<<<<<END SCRIPT>>>>>>>>>>>>>>>>>>\r\n"
              "<<<<<<<<<<<<<<<<<<<<BEGIN SCRIPT>>>>>>>>>>>>>>>>>>\r\n"
              "SOURCE >>\r\n\t\r\nCODE >>\r\n\tvar x = 1;\r\n\r\n"
              "<<<<<<<<<<<<<<<<<<<<END SCRIPT>>>>>>>>>>>>>>>>>>\r\n");
    EXPECT_EQ(EmbedsReport({{"http://a/m.swf", "100", "50"}}),
              "<<<<<<<<<<<<<<<<<<<<BEGIN EMBED>>>>>>>>>>>>>>>>>>\r\n"
              "SRC >>\r\n\thttp://a/m.swf\r\nWIDTH >>\r\n\t100\r\nHEIGHT >>\r\n\t50\r\n"
              "<<<<<<<<<<<<<<<<<<<<END EMBED>>>>>>>>>>>>>>>>>>\r\n");
    EXPECT_EQ(FormsReport({{"f", "http://a/go", "post"}, {"", "", "get"}}),
              "<<<<<<<<<<<<<<<<<<<<BEGIN FORM>>>>>>>>>>>>>>>>>>\r\n"
              "NAME >>\r\n\tf\r\nACTION >>\r\n\thttp://a/go\r\nMETHOD >>\r\n\tpost\r\n"
              "<<<<<<<<<<<<<<<<<<<<END FORM>>>>>>>>>>>>>>>>>>\r\n"
              "<<<<<<<<<<<<<<<<<<<<BEGIN FORM>>>>>>>>>>>>>>>>>>\r\n"
              "NAME >>\r\n\t\r\nACTION >>\r\n\t\r\nMETHOD >>\r\n\tget\r\n"
              "<<<<<<<<<<<<<<<<<<<<END FORM>>>>>>>>>>>>>>>>>>\r\n");
    // Unlike the other lists, no frames give an empty string. Duplicates are kept, and only the
    // first field of each frame is printed.
    EXPECT_EQ(IFramesReport({}), "");
    EXPECT_EQ(IFramesReport({{"http://a/1", "x"}, {"http://a/1", ""}}),
              "http://a/1\r\nhttp://a/1\r\n");
}

TEST(DocInfoReport, SectionsAreComputedOnceAndForgottenWithTheDocument) {
    DocumentObject d = Page();
    d.links = {{"http://x/", "x"}};
    int topAsked = 0;
    DocInfoReports reports;
    EXPECT_EQ(reports.Section(0), "");  // no document
    reports.SetDocument(d, [&]() -> std::optional<DocumentObject> {
        ++topAsked;
        return std::nullopt;
    });
    // SetDocument builds nothing yet. The top-document callback is called only when section 0 is
    // built.
    EXPECT_FALSE(reports.IsComputed(0));
    EXPECT_EQ(reports.Section(0), kActiveFields);
    EXPECT_EQ(reports.Section(0), kActiveFields);
    // The second request read the cache, so the top document was asked for only once.
    EXPECT_EQ(topAsked, 1);
    EXPECT_EQ(reports.Section(3), "http://x/\r\n");
    // An index past the last row gives an empty string.
    EXPECT_EQ(reports.Section(kDocInfoTableRows), "");
    EXPECT_TRUE(reports.IsComputed(3));
    EXPECT_FALSE(reports.IsComputed(1));

    d.links = {{"http://y/", "y"}};
    // A new document discards every cached section, and a null callback is accepted.
    reports.SetDocument(d, nullptr);
    EXPECT_FALSE(reports.IsComputed(0));
    EXPECT_EQ(reports.Section(3), "http://y/\r\n");
    reports.Clear();
    EXPECT_FALSE(reports.HasDocument());
    EXPECT_EQ(reports.Section(3), "");
}

// A frameset source too large for the string builder fails the general report; the
// caller reports the error and shows what the cache holds.
TEST(DocInfoReport, GeneralReportBeyondTheBuilderRaisesError9) {
    DocumentObject top = Page();
    top.innerHTML.assign(cFastCat::Capacity() + 1, 'x');
    cFastCat builder;
    try {
        GeneralInformationReport(builder, Page(), &top);
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number, 9);
    }
}

TEST(DocInfoReport, FindStartsAfterTheLastMatchUntilNothingIsLeft) {
    const std::string text = "ab\r\nxé ab ab";
    ReportFindState state;
    std::vector<long> found;
    for (int i = 0; i < 5; ++i) {
        // A fresh state, and one marked noMoreMatches, both start at 0. Otherwise the search
        // starts after lastMatch, so 0 leads to 7 and 7 leads to 10.
        const long at = FindInReport(text, "ab", ReportFindStart(state));
        if (at < 0) {
            state.noMoreMatches = true;
        } else {
            state.lastMatch = at;
        }
        found.push_back(at);
    }
    // Character positions (é is one character), the first match at 0 included; after the
    // end, every search starts at the beginning again.
    EXPECT_THAT(found, ::testing::ElementsAre(0, 7, 10, -1, 0));
    // Matching is case sensitive, an empty pattern never matches, and a start past the end finds
    // nothing.
    EXPECT_EQ(FindInReport(text, "AB", 0), -1);
    EXPECT_EQ(FindInReport(text, "", 0), -1);
    EXPECT_EQ(FindInReport(text, "ab", 100), -1);
}

TEST(DocInfoReport, SuggestedFileName) {
    EXPECT_EQ(DocInfoFileName("Short"), "Short");
    // A long title is cut to 35 characters plus "...", so 40 characters become 38.
    EXPECT_EQ(DocInfoFileName(std::string(40, 'T')), std::string(35, 'T') + "...");
}

}  // namespace
}  // namespace vz
