/*
 * Reads and writes the visitor-session settings, times a visitor's idleness, empties the download
 * folder and words the idle notice. Loading takes each named value through StoredText, which turns
 * a DWORD into decimal text, and then through ParseSessionSeconds or ParseSessionSwitch with the
 * field's own default. Saving writes every field as text. IdleCountdown stays silent until Input
 * marks a visitor present; Poll turns the time since the last input into a phase, and SessionEnded
 * silences it again.
 */
#include "browser/VisitorSession.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/CRegSettings.h"
#include "core/TextCodec.h"
#include "kiosk/Timers.h"

namespace vz {

namespace fs = std::filesystem;

int ParseSessionSeconds(const std::string& text, int defaultValue) {
    const std::string trimmed = TrimBlanks(text);
    long long value = 0;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // from_chars takes no blanks or plus sign, so trimming comes first: " 90 " gives 90. "12s"
    // stops before the end and gives the default, "+5" is an invalid argument, "-5" parses but is
    // negative, and "100000" is capped at 86400.
    auto [end, error] = std::from_chars(first, last, value);
    if (trimmed.empty() || error == std::errc::invalid_argument || end != last || value < 0) {
        return defaultValue;
    }
    // Digits beyond what a long long holds are still a (very long) time.
    if (error == std::errc::result_out_of_range || value > kMaxSessionSeconds) {
        return kMaxSessionSeconds;
    }
    return static_cast<int>(value);
}

bool ParseSessionSwitch(const std::string& text, bool defaultValue) {
    const std::string trimmed = TrimBlanks(text);
    if (trimmed == "1") {
        return true;
    }
    if (trimmed == "0") {
        return false;
    }
    return defaultValue;
}

namespace {

// The stored value as text; a DWORD becomes its decimal number, so that both ways of
// `reg add` give the same setting.
std::string StoredText(CRegSettings& settings, const char* name) {
    std::optional<RegValue> value = settings.GetHive().QueryValue(kSettingsKey, name);
    if (!value) {
        return "";
    }
    // The four bytes are little-endian, so the loop starts at the highest: 2C 01 00 00 builds
    // 0x12C, which becomes "300".
    if (value->type == REG_DWORD && value->data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i) {
            number = (number << 8) | value->data[static_cast<std::size_t>(i)];
        }
        // A DWORD with the top bit set is a negative number typed by mistake: the default.
        return number > 0x7FFFFFFFu ? std::string() : std::to_string(number);
    }
    // Any other type goes through GetRunSetting with "" as its default.
    return settings.GetRunSetting(kSettingsKey, name, "");
}

}  // namespace

VisitorSessionSettings LoadVisitorSessionSettings(CRegSettings& settings) {
    namespace v = sessionvalue;
    VisitorSessionSettings s;
    // Each field's current value, the struct default, is the fallback, so one bad value leaves the
    // others untouched.
    auto seconds = [&](const char* name, int& field) {
        field = ParseSessionSeconds(StoredText(settings, name), field);
    };
    auto onOff = [&](const char* name, bool& field) {
        field = ParseSessionSwitch(StoredText(settings, name), field);
    };
    seconds(v::kIdleReset, s.idleResetSeconds);
    seconds(v::kIdleWarning, s.idleWarningSeconds);
    onOff(v::kEndSessionButton, s.endSessionButton);
    onOff(v::kClearWebsiteData, s.clearWebsiteData);
    onOff(v::kClearHistory, s.clearHistory);
    onOff(v::kClearDownloads, s.clearDownloads);
    onOff(v::kClearFindKeywords, s.clearFindKeywords);
    seconds(v::kHangRecovery, s.hangRecoverySeconds);
    return s;
}

bool SaveVisitorSessionSettings(CRegSettings& settings, const VisitorSessionSettings& values) {
    namespace v = sessionvalue;
    bool ok = true;
    auto save = [&](const char* name, const std::string& text) {
        // With &= the remaining values are still written after one write fails, and the result
        // reports any failure.
        ok &= settings.SaveRunSetting(kSettingsKey, name, text);
    };
    auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    save(v::kIdleReset, std::to_string(values.idleResetSeconds));
    save(v::kIdleWarning, std::to_string(values.idleWarningSeconds));
    save(v::kEndSessionButton, flag(values.endSessionButton));
    save(v::kClearWebsiteData, flag(values.clearWebsiteData));
    save(v::kClearHistory, flag(values.clearHistory));
    save(v::kClearDownloads, flag(values.clearDownloads));
    save(v::kClearFindKeywords, flag(values.clearFindKeywords));
    save(v::kHangRecovery, std::to_string(values.hangRecoverySeconds));
    return ok;
}

// Negative times are clamped to 0, so a negative idle time switches the countdown off. lastInput_
// can call now_ here only because it is declared after now_.
IdleCountdown::IdleCountdown(int idleSeconds, int warningSeconds, Now now)
    : idle_(std::chrono::seconds(std::clamp(idleSeconds, 0, kMaxSessionSeconds))),
      warning_(std::chrono::seconds(std::clamp(warningSeconds, 0, kMaxSessionSeconds))),
      now_(std::move(now)),
      lastInput_(now_()) {
    // With idle 20 and warning 30, warning becomes 20 and the notice shows as soon as input stops.
    warning_ = std::min(warning_, idle_);
}

void IdleCountdown::Input() {
    lastInput_ = now_();
    visitorPresent_ = true;
}

void IdleCountdown::SessionEnded() {
    visitorPresent_ = false;
}

IdleCountdown::State IdleCountdown::Poll() const {
    if (!Enabled()) {
        return {Phase::kOff, 0};
    }
    // visitorPresent_ starts false, so nothing counts before the first input.
    if (!visitorPresent_) {
        return {Phase::kWaiting, 0};
    }
    const auto idleFor = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - lastInput_);
    if (idleFor >= idle_) {
        return {Phase::kExpired, 0};
    }
    // With idle 60 s and warning 30 s, 45.2 s without input leaves 14800 ms. That is within the
    // warning and rounds up to 15.
    const auto left = idle_ - idleFor;
    if (left > warning_) {
        return {Phase::kWaiting, 0};
    }
    // Rounded up: the notice says "1" during the last second, never "0".
    return {Phase::kWarning, static_cast<int>((left.count() + 999) / 1000)};
}

namespace {

// Removes the regular files and folders below dir; true when dir is empty afterwards.
bool ClearBelow(const fs::path& dir, int& failures) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        ++failures;
        return false;
    }
    bool empty = true;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path entry = it->path();
        // symlink_status: the entry itself, never what a link points to.
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (ec) {
            ++failures;
            empty = false;
            continue;
        }
        if (fs::is_regular_file(status)) {
            if (!fs::remove(entry, ec)) {
                ++failures;
                empty = false;
            }
        } else if (fs::is_directory(status)) {
            // The subfolder is removed only when ClearBelow left it empty. Failures inside it were
            // counted there, so only an error from remove itself is counted here.
            if (!ClearBelow(entry, failures) || !fs::remove(entry, ec)) {
                if (ec) {
                    ++failures;
                }
                empty = false;
            }
        } else {
            // Links and other kinds of entries stay and keep the folder non-empty, without
            // counting as failures.
            empty = false;
        }
    }
    if (ec) {
        ++failures;
        return false;
    }
    return empty;
}

}  // namespace

int ClearFolderContents(const fs::path& folder) {
    int failures = 0;
    std::error_code ec;
    // An empty path, or one that is not a folder, gives 0: nothing was there to fail.
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        return 0;
    }
    ClearBelow(folder, failures);
    return failures;
}

std::string IdleNoticeText(int secondsLeft) {
    // Only 1 takes "second"; 0 and every other number take "seconds".
    return "Are you still there? This session ends in " + std::to_string(secondsLeft) +
           (secondsLeft == 1 ? " second" : " seconds") +
           ". Touch the screen or press a key to continue.";
}

}  // namespace vz
