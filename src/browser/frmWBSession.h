#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>

#include "browser/VisitorSession.h"

namespace vz {

// The idle watch of the main window: every key, pointer and touch event of the program
// (web views, dialogs and nested loops included) restarts the countdown; shortly before it
// runs out a notice over the page counts down, and at the end the session ends.
class SessionWatch {
  public:
    // The notice goes over the page in overlay; endSession is called when the time is up.
    SessionWatch(Gtk::Overlay& overlay, std::function<void()> endSession);
    ~SessionWatch();
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    // Takes the settings: a countdown with the administrator's times (none when off).
    void Configure(const VisitorSessionSettings& settings, IdleCountdown::Now now);
    // An input event arrived.
    void Input();
    // The session ended: the notice goes and the countdown waits for the next visitor.
    void SessionEnded();
    // Looks at the countdown now, as the timer does.
    void Tick();

    // The notice (its label), shown only while the countdown warns.
    Gtk::Label& Notice() { return noticeText_; }
    bool NoticeShown() const { return notice_.get_visible(); }
    // Set while the end of a session is under way.
    bool ending = false;

  private:
    void ShowNotice(int secondsLeft);
    void HideNotice();

    std::function<void()> endSession_;
    std::unique_ptr<IdleCountdown> countdown_;
    sigc::connection timer_;
    bool hooked_ = false;
    Gtk::Box notice_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label noticeText_;
};

}  // namespace vz
