#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace vz {

// Cuts a text of at least n characters to its first n characters and "..." (n > 0).
std::string Shorten(const std::string& text, int n);

// "0 open browsers", "1 open browser", "N open browsers".
std::string BrowserCountText(int count);
// The caption of the main toolbar's button that ends a visitor's session.
inline constexpr const char* kEndSessionText = "End session";

// The status-bar text of a security level (0 "Site is not secure" … 6 "128-bit …").
std::string SecurityLevelText(long level);

// The start-up date of the first status-bar part: "Sun-June 7 2026".
std::string StartupDateText(const std::tm& date);

// The progress bar's new value for a progress event, or nothing when it stays.
std::optional<int> ProgressPercent(long progress, long maximum);

// The navigation-error verdict: for HTTP codes other than 100, 200, 202, 302 and 408 the
// error page is suppressed unless navigation errors are displayed; for those five the
// engine's value stands.
bool NavigateErrorCancel(long status, bool navigationErrors, bool passed);

// HTTPS problems that never ask the visitor.
bool IsQuietSecurityProblem(long problem);
std::string SecurityProblemText(long problem);

std::string ScriptErrorText(long line, long code, const std::string& message);

}  // namespace vz
