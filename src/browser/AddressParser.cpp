/*
 * Takes addresses apart and reshapes them with GLib's GUri: ParseAddress splits out the scheme,
 * host, decoded file name and extension, DisplayAddress decodes an address for showing, and
 * FixUpTypedAddress turns typed text into an address. The three share only the owning pointer
 * types that release what GLib returns.
 */
#include "browser/AddressParser.h"

#include <glib.h>

#include <cctype>
#include <memory>

namespace vz {

namespace {

// Owns a parsed GUri, so every early return drops its reference.
struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

struct GFreeDeleter {
    void operator()(char* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

// Works on a copy. The cast to unsigned char keeps bytes above 0x7f from reaching tolower as
// negative values.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

ParsedAddress ParseAddress(const std::string& address) {
    ParsedAddress parsed;
    if (address.empty()) {
        return parsed;
    }
    // Blanks, control characters and backslashes never stand in an address as a browser
    // sends it; "C:\dir" is a path, not an address with the scheme "c".
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f || c == '\\') {
            return parsed;
        }
    }
    GError* error = nullptr;
    // ENCODED keeps percent escapes as written, so the path is decoded separately below; NON_DNS
    // accepts hosts that are not DNS names.
    UriPtr uri(
        g_uri_parse(address.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), &error));
    if (!uri) {
        g_clear_error(&error);
        return parsed;
    }
    parsed.valid = true;
    parsed.scheme = Lower(g_uri_get_scheme(uri.get()) ? g_uri_get_scheme(uri.get()) : "");
    const char* host = g_uri_get_host(uri.get());
    parsed.host = host ? host : "";
    const char* path = g_uri_get_path(uri.get());
    std::string decoded = path ? path : "";
    // When unescaping fails, the path stays as the parser returned it, escapes included.
    if (GString_ unescaped{g_uri_unescape_string(decoded.c_str(), nullptr)}) {
        decoded = unescaped.get();
    }
    // Addresses without a hierarchy (javascript:, about:) have no file name.
    if (parsed.host.empty() && decoded.find('/') == std::string::npos) {
        return parsed;
    }
    auto slash = decoded.rfind('/');
    parsed.fileName = slash == std::string::npos ? decoded : decoded.substr(slash + 1);
    auto dot = parsed.fileName.rfind('.');
    if (dot != std::string::npos) {
        parsed.extension = parsed.fileName.substr(dot);
    }
    return parsed;
}

std::string DisplayAddress(const std::string& address) {
    GError* error = nullptr;
    UriPtr uri(g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, &error));
    if (!uri) {
        g_clear_error(&error);
        return address;
    }
    std::string result = address;
    // The whole address is decoded, query included. The decoded form replaces it only if it passes
    // the check below; otherwise the escapes stay.
    if (GString_ unescaped{g_uri_unescape_string(address.c_str(), nullptr)}) {
        // Decoding must not turn escapes into control characters or broken text.
        bool printable = g_utf8_validate(unescaped.get(), -1, nullptr);
        for (const char* p = unescaped.get(); printable && *p; ++p) {
            printable = static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7f;
        }
        if (printable) {
            result = unescaped.get();
        }
    }
    const char* host = g_uri_get_host(uri.get());
    if (host && g_hostname_is_ascii_encoded(host)) {
        if (GString_ unicode{g_hostname_to_unicode(host)}) {
            // Only the first occurrence of the ASCII host is replaced. If it is not found, the
            // ASCII form stays.
            auto pos = result.find(host);
            if (pos != std::string::npos) {
                result.replace(pos, std::string(host).size(), unicode.get());
            }
        }
    }
    return result;
}

std::string FixUpTypedAddress(const std::string& typed) {
    // Spaces, tabs and line ends are trimmed from both ends. Text made only of them gives an empty
    // string.
    auto first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    auto last = typed.find_last_not_of(" \t\r\n");
    std::string text = typed.substr(first, last - first + 1);
    const char* scheme = g_uri_peek_scheme(text.c_str());
    if (scheme) {
        // "localhost:8080" looks like a scheme followed by a port: that is a host.
        auto colon = text.find(':');
        bool portFollows = colon != std::string::npos && colon + 1 < text.size() &&
                           std::isdigit(static_cast<unsigned char>(text[colon + 1]));
        if (!portFollows) {
            return text;
        }
    }
    return "http://" + text;
}

}  // namespace vz
