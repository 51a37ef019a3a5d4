#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace vz {

class CRegSettings;

// What the administrator sets for the end of a visitor's session and for pages that hang,
// stored under the kiosk's settings key.
struct VisitorSessionSettings {
    // Seconds without key, pointer or touch input after which the session ends; 0 is off.
    int idleResetSeconds = 0;
    // How long before that a notice counts down over the page.
    int idleWarningSeconds = 30;
    // The "End session" button on the main toolbar.
    bool endSessionButton = false;
    // What the end of a session removes.
    bool clearWebsiteData = true;   // cookies, storage, databases, service workers, caches
    bool clearHistory = true;       // the visited pages of the cache-and-cookies window
    bool clearDownloads = true;     // the download manager's list and the download folder
    bool clearFindKeywords = true;  // the remembered find keywords
    // Seconds a page may keep its web process unresponsive before the kiosk ends that
    // process and shows the home page; 0 is off.
    int hangRecoverySeconds = 10;
};

// The value names, as `reg add` and the configuration window use them.
namespace sessionvalue {
inline constexpr const char* kIdleReset = "IDLE_RESET_SECONDS";
inline constexpr const char* kIdleWarning = "IDLE_WARNING_SECONDS";
inline constexpr const char* kEndSessionButton = "END_SESSION_BUTTON";
inline constexpr const char* kClearWebsiteData = "SESSION_CLEAR_WEBSITE_DATA";
inline constexpr const char* kClearHistory = "SESSION_CLEAR_HISTORY";
inline constexpr const char* kClearDownloads = "SESSION_CLEAR_DOWNLOADS";
inline constexpr const char* kClearFindKeywords = "SESSION_CLEAR_FIND_KEYWORDS";
inline constexpr const char* kHangRecovery = "HANG_RECOVERY_SECONDS";
}  // namespace sessionvalue

// The longest time any of the second values may name (one day). Longer ones are taken as
// this, so that a typing slip cannot overflow a timer.
inline constexpr int kMaxSessionSeconds = 86400;

// A stored value as a number of seconds: a decimal text (blanks around it allowed) or a
// DWORD, between 0 and kMaxSessionSeconds. Anything else gives the default.
int ParseSessionSeconds(const std::string& text, int defaultValue);
// A stored value as a switch: "1" on, "0" off; anything else gives the default.
bool ParseSessionSwitch(const std::string& text, bool defaultValue);

// Reads every value, each falling back to its default on its own. A value added with
// `reg add /t REG_DWORD` counts as the same number written as text.
VisitorSessionSettings LoadVisitorSessionSettings(CRegSettings& settings);
// Stores every value as text. False when any write failed.
bool SaveVisitorSessionSettings(CRegSettings& settings, const VisitorSessionSettings& values);

// The idle countdown, on a monotonic clock that is handed in, so that a change of the
// wall clock never ends or prolongs a session.
class IdleCountdown {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    enum class Phase {
        kOff,      // no idle reset set
        kWaiting,  // input came recently, or none since the last session: nothing shown
        kWarning,  // the notice counts down
        kExpired,  // the session is to end now
    };
    struct State {
        Phase phase = Phase::kOff;
        // While warning: the whole seconds left, rounded up (never 0 while warning).
        int secondsLeft = 0;
    };

    // idleSeconds 0 is off. A warning longer than the idle time starts with the idle time.
    IdleCountdown(int idleSeconds, int warningSeconds, Now now = Clock::now);

    // Any key, pointer or touch input: the time starts again. The first input after a
    // session ended begins the next visitor's session.
    void Input();
    // The session ended: nothing counts until the next input, so that a kiosk nobody
    // touches is not reset over and over.
    void SessionEnded();
    State Poll() const;
    bool Enabled() const { return idle_.count() > 0; }

  private:
    std::chrono::milliseconds idle_;
    std::chrono::milliseconds warning_;
    Now now_;
    Clock::time_point lastInput_;
    bool visitorPresent_ = false;
};

// Removes what a visitor can leave in the download folder: regular files, and folders with
// what is in them. Links are neither followed nor removed, so nothing outside the folder is
// touched and a link the administrator put there stays (with the folders that hold it);
// other kinds of entries (sockets, devices) stay too. The folder itself stays. Returns the
// number of regular files and folders that could not be removed.
int ClearFolderContents(const std::filesystem::path& folder);

// The notice shown while the countdown runs.
std::string IdleNoticeText(int secondsLeft);

}  // namespace vz
