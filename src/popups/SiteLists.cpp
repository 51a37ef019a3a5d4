#include "popups/SiteLists.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "core/TextCodec.h"
#include "core/TextFiles.h"

namespace vz {

namespace {

constexpr std::string_view kOwnSiteMark = "kestralwick";

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};

// Case-folded form for caseless comparison. Folding (rather than lowering) is what
// Unicode provides for this: it also matches "STRASSE" with "straße". The text is always
// valid UTF-8 here, since files are decoded on reading; anything else (or a text with a
// NUL in it, which GLib's result could not carry) is compared by its ASCII letters only.
std::string FoldCase(const std::string& text) {
    if (!IsValidUtf8(text) || text.find('\0') != std::string::npos) {
        std::string folded = text;
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](char c) { return g_ascii_tolower(c); });
        return folded;
    }
    std::unique_ptr<gchar, GFreeDeleter> folded(
        g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
    return std::string(folded.get());
}

// An empty entry would be a substring of every URL, so one stray empty line would block
// or allow everything. Files never yield one (empty lines are skipped on loading), but a
// list edited in the window could, and an empty keyword means nothing to the administrator.
bool ContainsAnyEntry(const std::string& url, const std::vector<std::string>& entries) {
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
        return !entry.empty() && url.find(entry) != std::string::npos;
    });
}

void SaveOrDelete(const std::vector<std::string>& list, const std::string& path) {
    if (!list.empty()) {
        SaveListBoxToFile(list, path);
    } else if (FileExists(path)) {
        DeleteFile(path);
    }
}

}  // namespace

SiteLists LoadSiteLists(const SiteListPaths& paths) {
    SiteLists lists;
    LoadListBoxFromFile(lists.allowed, paths.allowed, false);
    LoadListBoxFromFile(lists.disallowed, paths.disallowed, false);
    return lists;
}

void SaveSiteLists(const SiteLists& lists, const SiteListPaths& paths) {
    SaveOrDelete(lists.allowed, paths.allowed);
    SaveOrDelete(lists.disallowed, paths.disallowed);
}

long FindSite(const std::vector<std::string>& list, const std::string& key) {
    if (key.empty()) {
        return -1;
    }
    const std::string foldedKey = FoldCase(key);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (FoldCase(list[i]) == foldedKey) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

PopupSiteClass ClassifyPopupSite(const SiteLists& popupCopy, const std::string& key) {
    if (FindSite(popupCopy.allowed, key) >= 0) {
        return PopupSiteClass::Allowed;
    }
    if (FindSite(popupCopy.disallowed, key) >= 0) {
        return PopupSiteClass::Disallowed;
    }
    return PopupSiteClass::Unknown;
}

bool IsUrlBlocked(const std::string& url, const SiteLists& blockCopy, UrlBlockMode mode) {
    if (url.find(kOwnSiteMark) != std::string::npos) {
        return false;
    }
    if (mode == UrlBlockMode::BlockListed) {
        return ContainsAnyEntry(url, blockCopy.disallowed);
    }
    return !ContainsAnyEntry(url, blockCopy.allowed);
}

UrlBlockMode UrlBlockModeFromSetting(const std::string& value) {
    return value == "0" ? UrlBlockMode::AllowListed : UrlBlockMode::BlockListed;
}

std::string UrlBlockModeSetting(UrlBlockMode mode) {
    return mode == UrlBlockMode::AllowListed ? "0" : "1";
}

}  // namespace vz
