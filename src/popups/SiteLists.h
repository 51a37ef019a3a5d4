#pragma once

#include <string>
#include <vector>

namespace vz {

// The allowed and disallowed site lists ("allowed.txt", "disallowed.txt"). The popup
// options and the URL block options each hold a copy of their own; the copies are plain
// values, and the window that saves last decides what the files hold.
struct SiteLists {
    std::vector<std::string> allowed;
    std::vector<std::string> disallowed;
};

struct SiteListPaths {
    std::string allowed;
    std::string disallowed;
};

// Reads both files; a missing or unreadable file gives an empty list, and empty lines are
// skipped.
SiteLists LoadSiteLists(const SiteListPaths& paths);
// Writes both files. An empty list is stored as an absent file, so an empty list deletes
// its file.
void SaveSiteLists(const SiteLists& lists, const SiteListPaths& paths);

// Index of the first entry equal to key as a whole, ignoring case; -1 when there is none
// or key is empty. This is how popup sites are matched.
long FindSite(const std::vector<std::string>& list, const std::string& key);

enum class PopupSiteClass { Allowed, Disallowed, Unknown };
// The allowed list is asked first, so a site in both lists is allowed.
PopupSiteClass ClassifyPopupSite(const SiteLists& popupCopy, const std::string& key);

// The two options of the URL block window, numbered as their buttons: 0 "Allow these
// URLs", 1 "Do not allow these URLs".
enum class UrlBlockMode { AllowListed = 0, BlockListed = 1 };

// True when the URL is to be refused. Entries are keywords found anywhere in the URL,
// case-sensitively. Addresses containing "kestralwick" are never blocked, so that the
// kiosk's own home page stays reachable whatever the lists say.
bool IsUrlBlocked(const std::string& url, const SiteLists& blockCopy, UrlBlockMode mode);

// The "URL_BLOCK" setting: "0" is the allow-list mode, any other value the block-list mode.
UrlBlockMode UrlBlockModeFromSetting(const std::string& value);
std::string UrlBlockModeSetting(UrlBlockMode mode);

}  // namespace vz
