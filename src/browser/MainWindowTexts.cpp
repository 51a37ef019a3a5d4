/*
 * Formats the main window's status-bar texts and prompts from engine values, and holds two small
 * verdicts on navigation errors and security problems.
 */
#include "browser/MainWindowTexts.h"

#include <glib.h>

#include <cmath>

#include "downloads/StatusTexts.h"

namespace vz {

std::string Shorten(const std::string& text, int n) {
    // Counts characters, not bytes. Text that is not valid UTF-8, or an n of zero or less, comes
    // back unchanged.
    if (n <= 0 || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return text;
    }
    const glong length = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    // A text exactly n characters long is not cut but still gets "...": "hello" with n 5 gives
    // "hello...", and with n 3 gives "hel...".
    if (length < n) {
        return text;
    }
    const char* end = g_utf8_offset_to_pointer(text.data(), n);
    return std::string(text.data(), static_cast<std::size_t>(end - text.data())) + "...";
}

std::string BrowserCountText(int count) {
    // Zero and negative counts take the plural form.
    if (count == 1) {
        return "1 open browser";
    }
    return std::to_string(count) + " open browsers";
}

std::string SecurityLevelText(long level) {
    switch (level) {
        case 0:
            return "Site is not secure";
        case 1:
            return "Multiple security present";
        case 3:
            return "40-bit security present";
        case 4:
            return "56-bit security present";
        case 5:
            return "Fortezza security present";
        case 6:
            return "128-bit security present";
        default:
            return "Unknown security level";
    }
}

std::string StartupDateText(const std::tm& date) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan",  "Feb", "Mar",  "Apr", "May", "June",
                                          "July", "Aug", "Sept", "Oct", "Nov", "Dec"};
    // A weekday or month out of range falls back to the first table entry instead of reading past
    // the table. tm_year counts from 1900, and tm_mday is printed unpadded.
    const int day = date.tm_wday >= 0 && date.tm_wday < 7 ? date.tm_wday : 0;
    const int month = date.tm_mon >= 0 && date.tm_mon < 12 ? date.tm_mon : 0;
    return std::string(kDays[day]) + "-" + kMonths[month] + " " + std::to_string(date.tm_mday) +
           " " + std::to_string(date.tm_year + 1900);
}

std::optional<int> ProgressPercent(long progress, long maximum) {
    // -1 is taken as finished and shows 100.
    if (progress == -1) {
        return 100;
    }
    if (progress > 0 && maximum > 0) {
        // Rounds to the nearest value, with halves going up: 1 of 3 gives 33 and 1 of 8 gives 13.
        // There is no upper clamp, so 300 of 200 gives 150.
        return static_cast<int>(
            std::lround(static_cast<double>(progress) * 100.0 / static_cast<double>(maximum)));
    }
    return std::nullopt;
}

bool NavigateErrorCancel(long status, bool navigationErrors, bool passed) {
    // True means the error page is cancelled. With navigationErrors false, a 404 gives true; with
    // it true, a 404 gives false.
    switch (status) {
        case 100:
        case 200:
        case 202:
        case 302:
        case 408:
            return passed;
        default:
            return !navigationErrors;
    }
}

bool IsQuietSecurityProblem(long problem) {
    switch (problem) {
        case 12039:
        case 12040:
        case 12041:
        case 12052:
        case 12168:
            return true;
        default:
            return false;
    }
}

std::string SecurityProblemText(long problem) {
    // The lines are joined with CRLF; the middle line is StatusCodeText's text for the same code.
    return "Security Problem: " + std::to_string(problem) + "\r\n" + StatusCodeText(problem) +
           "\r\nProceed?";
}

std::string ScriptErrorText(long line, long code, const std::string& message) {
    return "An script error has occured\r\nError Line " + std::to_string(line) + "\r\nError code " +
           std::to_string(code) + "\r\nError Msg " + message +
           "\r\nStop running scripts on this page?";
}

}  // namespace vz
