#pragma once

#include <string>

namespace vz {

// The scheme of the program's own pages (the kiosk home address).
inline constexpr const char* kOwnPageScheme = "vaviv";

// The kiosk home page. It says whether a start page is configured and how an
// administrator reaches the configuration. Empty for addresses the program does not serve.
std::string HomePageHtml(const std::string& uri, const std::string& homeUrl,
                         const std::string& startUrl);

}  // namespace vz
