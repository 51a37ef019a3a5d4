#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vz {

// The kiosk lists what the engine keeps for the visitor as the lines of one list: cookies,
// visited pages and other website data (cached files, storage), each named the way the
// Windows URL cache named its entries, so that one prefix test picks cookies or visited
// pages out of the whole.

// What a display choice of the cache window shows: 0 everything, 1 cookies only, 2 visited
// pages only ("Cache only" has always listed the visited pages). Any other index shows
// everything.
std::string CachePattern(int displayIndex);

// Whether an entry's name is listed under a pattern: an empty pattern takes every entry,
// any other takes the names that begin with it, letters compared without regard to case.
bool CacheEntryMatches(std::string_view entryName, std::string_view pattern);

// "Cookie:" + user + "@" + domain (without the leading dot of a domain cookie) + path, then
// the cookie's name in parentheses, so that each cookie has a line of its own. The value is
// never part of the name: the next visitor may open this window.
std::string CookieEntryName(std::string_view user, std::string_view domain, std::string_view path,
                            std::string_view cookieName);

// "Visited: " + user + "@" + the page's address.
std::string VisitedEntryName(std::string_view user, std::string_view url);

// "Website data: " + domain + " (" + what is kept + ")".
std::string WebsiteDataEntryName(std::string_view domain, std::string_view kinds);

// The address a double click on a line opens: the text after the first "@" when that "@"
// is the line's second character or later and the text after it begins with "http";
// nothing otherwise.
std::optional<std::string> AddressOfCacheLine(std::string_view line);

// The user name the entries carry: the login name of the kiosk's account.
std::string CacheUserName();

}  // namespace vz
