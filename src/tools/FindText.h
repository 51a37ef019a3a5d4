#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vz {

// The decisions and texts of the find window, apart from its widgets.

// The colours the find window offers, in list order.
inline constexpr const char* kFindColors[] = {"greenyellow", "yellowgreen", "navyblue"};

// The colour name the engine is given for the text of the colour box: the text as typed,
// "greenyellow" when it is empty. "navyblue" is offered by the list but is no colour the
// engine knows (it would fall back to its own yellow), so it is given as "navy".
std::string HighlightColorName(const std::string& boxText);

// "N Matches Found." after highlighting in the current browser, also for 0.
std::string MatchesFoundText(long matches);
// "T Matches Found in B Webbrowser(s)." after highlighting in all browsers.
std::string MatchesFoundInBrowsersText(long matches, int browsers);

inline constexpr const char* kNoMatchesFoundText = "No Matches Found";
inline constexpr const char* kBrowserGoneText = "The selected browser does not exists";
inline constexpr const char* kClearFindListQuestion =
    "Proceed to delete all items in find combo box?";

// One line of the result list: the text shown and the browser it stands for.
struct FindResultLine {
    std::string text;
    long browserId = 0;
};

struct FindAllResult {
    std::vector<FindResultLine> lines;
    long totalMatches = 0;
    int browsersWithMatches = 0;
};

// Highlights in every browser (highlight answers the number of matches in one browser)
// and lists each browser with at least one match, in the order given, under the text
// lineText gives for it.
FindAllResult FindInAllBrowsers(const std::vector<long>& browserIds,
                                const std::function<long(long id)>& highlight,
                                const std::function<std::string(long id)>& lineText);

// The text of a browser's result line: the title of its document, or, for a document
// without a title (or none at all), the browser's location name.
std::string ResultLineText(const std::string& documentTitle, const std::string& locationName);

}  // namespace vz
