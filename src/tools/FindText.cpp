/*
 * Turns the find window's colour choice, match counts and per-browser results into the values and
 * texts it shows, with highlighting passed in as callbacks.
 */
#include "tools/FindText.h"

namespace vz {

std::string HighlightColorName(const std::string& boxText) {
    if (boxText.empty()) {
        // An empty box means the first colour of the list.
        return kFindColors[0];
    }
    if (boxText == "navyblue") {
        return "navy";
    }
    return boxText;
}

std::string MatchesFoundText(long matches) {
    return std::to_string(matches) + " Matches Found.";
}

std::string MatchesFoundInBrowsersText(long matches, int browsers) {
    return std::to_string(matches) + " Matches Found in " + std::to_string(browsers) +
           " Webbrowser(s).";
}

FindAllResult FindInAllBrowsers(const std::vector<long>& browserIds,
                                const std::function<long(long id)>& highlight,
                                const std::function<std::string(long id)>& lineText) {
    FindAllResult result;
    for (long id : browserIds) {
        const long matches = highlight(id);
        // Browsers with zero or negative counts add nothing, and lineText is called only for
        // browsers with matches.
        if (matches <= 0) {
            continue;
        }
        ++result.browsersWithMatches;
        result.totalMatches += matches;
        result.lines.push_back({lineText(id), id});
    }
    return result;
}

std::string ResultLineText(const std::string& documentTitle, const std::string& locationName) {
    return documentTitle.empty() ? locationName : documentTitle;
}

}  // namespace vz
