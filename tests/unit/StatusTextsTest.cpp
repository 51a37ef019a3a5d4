/*
 * Tests the two status-text lookups. HttpStatusText gives a short suffix for a fixed set of HTTP
 * codes and " - N/A" for any other value. StatusCodeText gives a sentence for HTTP codes, moniker
 * error codes and WinInet error codes, falling back to "Unknown status code". Expected texts are
 * compared byte for byte, exactly as stored and including trailing blanks, so any edit to a table
 * shows up here. WinInetCodes is checked as a sorted list whose contents are spelled out range by
 * range.
 */
#include "downloads/StatusTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace vz {
namespace {

// One code with its exact expected text, shared by the table-driven tests.
struct CodeCase {
    long code;
    const char* expected;
};

// Only codes with an entry get a text. Neighbours of entries, negative codes and codes from the
// sentence table all give " - N/A", so the lookup is exact, never by range.
TEST(StatusTextsHttp, ShortSuffixesAndUnknownCodes) {
    const CodeCase cases[] = {
        {100, " - Continue"},
        {200, " - OK"},
        {204, " - No Content"},
        {300, " - Request Ambigious"},
        {302, " - Redirec"},
        {305, " - Use Proxy"},
        {400, " - Bad Request/Invalid syntax"},
        {404, " - Not Found"},
        {408, " - Request Time_Out"},
        {415, " - Unsupported Media Type"},
        {500, " - Server error"},
        {505, " - Version Not Supported"},
        // Codes between and around the entries, and 307, which only the long table knows.
        {0, " - N/A"},
        {99, " - N/A"},
        {306, " - N/A"},
        {307, " - N/A"},
        {416, " - N/A"},
        {506, " - N/A"},
        {-404, " - N/A"},
        // The long table's codes are no HTTP statuses.
        {12002, " - N/A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpStatusText(c.code), c.expected) << "code " << c.code;
    }
}

// With a 64-bit long, 2^32 + 404 = 4294967700 would turn into 404 if cut to 32 bits, and it must
// stay unknown. With a 4-byte long the value cannot be formed, and the check is dropped at compile
// time.
TEST(StatusTextsHttp, DoesNotWrapCodesBeyond32Bits) {
    if constexpr (sizeof(long) > 4) {
        EXPECT_EQ(HttpStatusText((1L << 32) + 404), " - N/A");
    }
}

// This lookup is exact as well. Negative moniker codes are written as the int32 value of their
// hexadecimal spelling, the form a signed 32-bit status takes.
TEST(StatusTextsSentence, HttpMonikerAndWinInetCodes) {
    const CodeCase cases[] = {
        {100, "The request can be continued."},
        {200, "The request completed successfully."},
        // Trailing blanks are part of these texts.
        {204,
         "The server has fulfilled the request, but there is no new information to send "
         "back. "},
        {205,
         "The request has been completed, and the client program should reset the document "
         "view that caused the request to be sent to allow the user to easily initiate "
         "another input action. "},
        {307, "The redirected request keeps the same HTTP verb. HTTP/1.1 behavior. "},
        {400, "Invalid syntax"},
        {404, "Object not found."},
        {505, "HTTP version not supported."},
        {static_cast<std::int32_t>(0x800C0002u), "URL string is not valid."},
        {static_cast<std::int32_t>(0x800C000Eu),
         "Navigation request has encountered a security issue."},
        {static_cast<std::int32_t>(0x800C0300u),
         "Cannot replace a protected System File Protection (SFP) file."},
        {12001, "No more handles could be generated at this time."},
        {12009,
         "A request to InternetQueryOption or InternetSetOption specified an invalid option "
         "value."},
        {12040,
         "The application is moving from an SSL to an non-SSL connection because of a "
         "redirect."},
        {12055, "The SSL certificate contains errors."},
        {12156,
         "The redirection failed because either the scheme changed (for example, HTTP to FTP) "
         "or all attempts made to redirect failed (default is five attempts)."},
        {12171, "The function failed due to a security check."},
        // Codes next to entries, including moniker codes without an entry of their own.
        {0, "Unknown status code"},
        {306, "Unknown status code"},
        {416, "Unknown status code"},
        {12006, "Unknown status code"},
        {static_cast<std::int32_t>(0x800C0001u), "Unknown status code"},
        {static_cast<std::int32_t>(0x800C0011u), "Unknown status code"},
        {static_cast<std::int32_t>(0x800C0018u), "Unknown status code"},
    };
    for (const auto& c : cases) {
        // Compares whole strings, so a missing trailing blank fails the case.
        EXPECT_EQ(StatusCodeText(c.code), c.expected) << "code " << c.code;
    }
}

TEST(StatusTextsSentence, CertificateHostNameTextNamesTwoHosts) {
    const std::string text = StatusCodeText(12038);
    const std::string prefix = "SSL certificate common name (host name field) is incorrect";
    // rfind from position 0 only checks whether text starts with prefix.
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size() + 20) << "the example of two host names is missing";
    EXPECT_EQ(text.back(), '.');
    for (unsigned char ch : text) {
        EXPECT_LT(ch, 0x80) << "non-ASCII byte in: " << text;
    }
}

TEST(StatusTextsSentence, RevocationCodesShareTheCertificateErrorText) {
    // 12056 and 12057 have no sentence of their own and give exactly the text of 12055.
    EXPECT_EQ(StatusCodeText(12056), StatusCodeText(12055));
    EXPECT_EQ(StatusCodeText(12057), StatusCodeText(12055));
}

TEST(StatusTextsSentence, MonikerCodeFoundInSignedAndUnsignedSpelling) {
    // The same 32 bits arrive either as a negative int32 or as a positive long, and both spellings
    // must find the entry.
    const long asSigned = static_cast<std::int32_t>(0x800C0005u);
    const long asUnsigned = 0x800C0005L;
    // Guards the premise: if the cast did not give a negative number, the two lookups below would
    // test the same value.
    ASSERT_LT(asSigned, 0);
    EXPECT_EQ(StatusCodeText(asSigned), "Requested resource is not found.");
    EXPECT_EQ(StatusCodeText(asUnsigned), "Requested resource is not found.");
    // The positive twins of the moniker codes' low bits are not moniker codes.
    EXPECT_EQ(StatusCodeText(0x000C0005L), "Unknown status code");
}

// The list must hold 78 codes in strictly ascending order from 12001 to 12171. The seven ranges
// below add up to the same count: 5 + 28 + 15 + 2 + 3 + 3 + 22 = 78, so the size check and the set
// check agree.
TEST(StatusTextsWinInet, EveryListedCodeHasASentence) {
    const auto& codes = WinInetCodes();
    ASSERT_EQ(codes.size(), 78u);
    EXPECT_EQ(codes.front(), 12001);
    EXPECT_EQ(codes.back(), 12171);
    for (std::size_t i = 1; i < codes.size(); ++i) {
        EXPECT_LT(codes[i - 1], codes[i]) << "not strictly ascending at index " << i;
    }

    const std::set<long> expected = [] {
        std::set<long> s;
        auto addRange = [&s](long first, long last) {
            for (long c = first; c <= last; ++c) {
                s.insert(c);
            }
        };
        addRange(12001, 12005);
        addRange(12007, 12034);
        addRange(12036, 12050);
        addRange(12052, 12053);
        addRange(12055, 12057);
        addRange(12110, 12112);
        addRange(12150, 12171);
        return s;
    }();
    EXPECT_EQ(std::set<long>(codes.begin(), codes.end()), expected);

    for (long code : codes) {
        const std::string text = StatusCodeText(code);
        // An assertion, because text.back() below is undefined on an empty string.
        ASSERT_FALSE(text.empty()) << "code " << code;
        EXPECT_NE(text, "Unknown status code") << "code " << code;
        EXPECT_EQ(text.back(), '.') << "code " << code << ": " << text;
    }
}

// Each of these codes sits just outside one of the ranges of the list, so a table that ran one
// entry too far on either side of a range fails here.
TEST(StatusTextsWinInet, GapsInTheNumberingAreUnknown) {
    for (long code :
         {12000L, 12006L, 12035L, 12051L, 12054L, 12058L, 12109L, 12113L, 12149L, 12172L}) {
        EXPECT_EQ(StatusCodeText(code), "Unknown status code") << "code " << code;
    }
}

}  // namespace
}  // namespace vz
