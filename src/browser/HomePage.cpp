/*
 * Builds the kiosk's own home page as one HTML string, served only for the exact home address.
 */
#include "browser/HomePage.h"

#include "core/TextCodec.h"

namespace vz {

std::string HomePageHtml(const std::string& uri, const std::string& homeUrl,
                         const std::string& startUrl) {
    // Any other address of the own scheme gets an empty answer.
    if (uri != homeUrl) {
        return {};
    }
    std::string body;
    // A start address equal to the home address counts as unset, since a link back to it would
    // only lead to this same page.
    if (startUrl.empty() || startUrl == homeUrl) {
        body =
            "<h1>Vaviv Izodure</h1>"
            "<p>This kiosk has no start page configured yet.</p>"
            "<p>An administrator sets one in the kiosk configuration: Help &rarr; "
            "Administrative, then &ldquo;Change it&rdquo; beside the start address. It can "
            "also be set from a terminal:</p>"
            "<pre>vavivizodure reg add \"HKLM\\Software\\Kestralwick\\KestralwickTimer\" "
            "/v URL_DEFALT /t REG_SZ /d https://www.example.org/ /f</pre>";
    } else {
        // The start address passes through EscapeHtml before it goes inside the href's quotes.
        body =
            "<h1>Vaviv Izodure</h1>"
            "<p>The page you asked for is not available on this kiosk.</p>"
            "<p><a href=\"" +
            EscapeHtml(startUrl) + "\">Back to the start page</a></p>";
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vaviv Izodure</title>"
           "<style>body{font-family:sans-serif;margin:3em;color:#222}"
           "pre{white-space:pre-wrap;background:#f2f2f2;padding:1em}</style></head><body>" +
           body + "</body></html>";
}

}  // namespace vz
