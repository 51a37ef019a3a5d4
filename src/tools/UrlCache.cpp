/*
 * Builds and tests the names of the cache window's lines. It gives the filter prefix for a display
 * choice and matches prefixes without regard to case. It also formats the names of cookies,
 * visited pages and website data, and pulls a page address back out of a line.
 */
#include "tools/UrlCache.h"

#include <glib.h>

#include <cctype>

namespace vz {

std::string CachePattern(int displayIndex) {
    switch (displayIndex) {
        case 1:
            // Lower-case patterns still select "Cookie:" and "Visited: " names, since matching
            // ignores case; the space after "Visited:" lies past the pattern.
            return "cookie:";
        case 2:
            return "visited:";
        default:
            return {};
    }
}

bool CacheEntryMatches(std::string_view entryName, std::string_view pattern) {
    if (pattern.empty()) {
        return true;
    }
    if (entryName.size() < pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto a = static_cast<unsigned char>(entryName[i]);
        const auto b = static_cast<unsigned char>(pattern[i]);
        // std::tolower folds according to the current C locale, one byte at a time.
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
    }
    return true;
}

std::string CookieEntryName(std::string_view user, std::string_view domain, std::string_view path,
                            std::string_view cookieName) {
    // Only one leading dot is dropped: ".example.org" becomes "example.org".
    if (!domain.empty() && domain.front() == '.') {
        domain.remove_prefix(1);
    }
    std::string name = "Cookie:";
    name.append(user).append("@").append(domain);
    name.append(path.empty() ? std::string_view("/") : path);
    name.append(" (").append(cookieName).append(")");
    return name;
}

std::string VisitedEntryName(std::string_view user, std::string_view url) {
    std::string name = "Visited: ";
    name.append(user).append("@").append(url);
    return name;
}

std::string WebsiteDataEntryName(std::string_view domain, std::string_view kinds) {
    std::string name = "Website data: ";
    name.append(domain).append(" (").append(kinds).append(")");
    return name;
}

std::optional<std::string> AddressOfCacheLine(std::string_view line) {
    const std::size_t at = line.find('@');
    // The "@" must follow at least one character: a line that starts with it names no user.
    if (at == std::string_view::npos || at < 1) {
        return std::nullopt;
    }
    std::string_view address = line.substr(at + 1);
    // A case-sensitive test that also admits "https". A cookie line yields a domain after its "@",
    // so it gives nothing.
    if (address.substr(0, 4) != "http") {
        return std::nullopt;
    }
    return std::string(address);
}

std::string CacheUserName() {
    const char* name = g_get_user_name();
    // A null name gives an empty user part.
    return name ? name : "";
}

}  // namespace vz
