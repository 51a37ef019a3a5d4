#include "browser/NavigationPolicy.h"

#include <glib.h>

#include "browser/AddressParser.h"

namespace vz {

bool pWB_Check_Block_URL(const std::string& url, const NavigationContext& ctx) {
    static const SiteLists kNoLists;
    return IsUrlBlocked(url, ctx.blockCopy ? *ctx.blockCopy : kNoLists, ctx.blockMode);
}

Verdict JudgeNavigation(const std::string& url, const NavigationContext& ctx) {
    // The home address is where refused requests go; refusing it too would send the
    // browser round in a loop.
    if (url == "about:blank" || url == ctx.kioskStartUrl ||
        (!ctx.kioskHomeUrl.empty() && url == ctx.kioskHomeUrl)) {
        return Verdict::Allow;
    }
    // A drive letter ("C:\", "C:/") or any one-letter scheme.
    if (url.size() >= 2 && url[1] == ':') {
        return Verdict::Refuse;
    }
    const ParsedAddress parsed = ParseAddress(url);
    if (!parsed.valid) {
        return Verdict::Refuse;
    }
    const std::string& scheme = parsed.scheme;
    const bool knownScheme = g_ascii_strcasecmp(scheme.c_str(), "javascript") == 0 ||
                             g_ascii_strcasecmp(scheme.c_str(), "https") == 0 ||
                             g_ascii_strcasecmp(scheme.c_str(), "http") == 0;
    if (!knownScheme || pWB_Check_Block_URL(url, ctx)) {
        return Verdict::Refuse;
    }
    return Verdict::Allow;
}

}  // namespace vz
