/*
 * Checks the address helpers against fixed tables. ParseAddress splits an address into scheme,
 * host, decoded file name and extension. DisplayAddress gives the form shown to the user.
 * FixUpTypedAddress puts a scheme in front of what a user types.
 */
#include "browser/AddressParser.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Each row lists the expected parts, and invalid rows expect every part to be empty. The first row
// shows the rules: the scheme is lowercased, the host keeps its case, and the file name is the
// last path segment with %20 decoded and the query and fragment dropped. The extension is only the
// last dot part, so archive.tar.gz gives .gz.
TEST(AddressParserTest, PartsOfAddresses) {
    struct Case {
        const char* address;
        bool valid;
        const char* scheme;
        const char* host;
        const char* fileName;
        const char* extension;
    } cases[] = {
        {"http://example.com/dir/report%201.PDF?x=1#top", true, "http", "example.com",
         "report 1.PDF", ".PDF"},
        {"HTTPS://Example.com/", true, "https", "Example.com", "", ""},
        {"https://example.com", true, "https", "example.com", "", ""},
        {"http://example.com/archive.tar.gz", true, "http", "example.com", "archive.tar.gz", ".gz"},
        {"javascript:alert(1)", true, "javascript", "", "", ""},
        {"about:blank", true, "about", "", "", ""},
        {"file:///etc/passwd", true, "file", "", "passwd", ""},
        {"ftp://files.example.com/a.zip", true, "ftp", "files.example.com", "a.zip", ".zip"},
        {"C:\\Windows\\win.ini", false, "", "", "", ""},
        {"not an address", false, "", "", "", ""},
        {"", false, "", "", "", ""},
        {"http://[::1", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        ParsedAddress p = ParseAddress(c.address);
        EXPECT_EQ(p.valid, c.valid) << c.address;
        EXPECT_EQ(p.scheme, c.scheme) << c.address;
        EXPECT_EQ(p.host, c.host) << c.address;
        EXPECT_EQ(p.fileName, c.fileName) << c.address;
        EXPECT_EQ(p.extension, c.extension) << c.address;
    }
}

// Percent escapes and xn-- host labels are decoded for display. An escape is kept as written when
// it would decode to a control character, or when, as %FF shows, it is not decoded at all.
TEST(AddressParserTest, DisplayForm) {
    EXPECT_EQ(DisplayAddress("http://example.com/a%20b"), "http://example.com/a b");
    EXPECT_EQ(DisplayAddress("http://xn--bcher-kva.example/"),
              "http://b\xC3\xBC"
              "cher.example/");
    EXPECT_EQ(DisplayAddress("http://example.com/%0Aevil"), "http://example.com/%0Aevil")
        << "escapes that decode to control characters stay escaped";
    EXPECT_EQ(DisplayAddress("http://example.com/%FF"), "http://example.com/%FF");
}

TEST(AddressParserTest, TypedAddressesGetAScheme) {
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"example.com", "http://example.com"},
        {"  example.com/path  ", "http://example.com/path"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"https://example.com", "https://example.com"},
        {"about:blank", "about:blank"},
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixUpTypedAddress(c.typed), c.expected) << c.typed;
    }
}

}  // namespace
}  // namespace vz
