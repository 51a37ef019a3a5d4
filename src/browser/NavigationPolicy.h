#pragma once

#include <string>

#include "popups/SiteLists.h"

namespace vz {

// What the before-navigate check knows besides the address.
struct NavigationContext {
    std::string kioskStartUrl;  // URL_DEFALT as read at start-up
    std::string kioskHomeUrl;   // the built-in page refused navigations are sent to
    const SiteLists* blockCopy = nullptr;
    UrlBlockMode blockMode = UrlBlockMode::BlockListed;
};

enum class Verdict { Allow, Refuse };

// The before-navigate verdict. "about:blank", the kiosk start URL and the kiosk home
// address pass unchecked; drive paths, unparsable addresses, schemes other than http,
// https and javascript, and addresses the URL keyword test blocks are refused.
Verdict JudgeNavigation(const std::string& url, const NavigationContext& ctx);

// The keyword test on the block copy, with the "kestralwick" exemption; true = refuse.
bool pWB_Check_Block_URL(const std::string& url, const NavigationContext& ctx);

}  // namespace vz
