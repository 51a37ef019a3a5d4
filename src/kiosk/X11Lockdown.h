#pragma once

#include <gtk/gtk.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kiosk/Lockdown.h"

namespace vz {

// The lockdown library on an X11 session.
//
// Desktop and taskbar are the top-level windows that the desktop environment marks with
// the EWMH window types _NET_WM_WINDOW_TYPE_DESKTOP and _NET_WM_WINDOW_TYPE_DOCK; hiding
// unmaps them, showing maps them again. An unmapped window stays unmapped on the server
// after this program ends, which gives the lasting effect the settings expect. A panel
// that maps itself again (some do when their process restarts) is beyond our reach.
//
// The key group (the six key functions) is disabled while the last flag of any of them
// was 0. Disabled means the program holds an active keyboard grab: keys meant for other
// programs, the window manager's switching keys (Alt+Tab, Alt+Esc, shortcuts bound to
// Ctrl+Alt+Del or Ctrl+Shift+Esc …) included, reach the program instead, while the
// program's own windows are typed into as usual. The grab is on whichever of the
// program's windows has the keyboard focus (a dialog being typed into), the kiosk window
// otherwise, and follows the focus within a moment. It is taken when the kiosk window is
// mapped and taken again whenever it was lost (unmapping, or a menu of our own that
// grabbed and released the keyboard). A grab cannot outlive the process; nothing needs
// locking once the kiosk window is gone.
//
// The start button, the clock and the Vista start button have no counterpart on Linux;
// their calls are only recorded.
class X11Lockdown : public LockdownLibrary {
  public:
    // The kiosk window receives the keyboard grab; it may be null (keys are then only
    // tracked) and may be mapped later. The window must belong to an X11 display.
    explicit X11Lockdown(GtkWindow* kioskWindow);
    ~X11Lockdown() override;
    X11Lockdown(const X11Lockdown&) = delete;
    X11Lockdown& operator=(const X11Lockdown&) = delete;

    // Every call as "Name(args)", in the form RecordingLockdown uses, for diagnostics.
    std::vector<std::string> calls;

    long Desktop_Show_Hide(long flag) override;
    long StartButton_Show_Hide(long flag) override;
    long Taskbar_Show_Hide(long flag) override;
    long Clock_Show_Hide(long flag) override;
    long Vista_Start_Show_Hide(long flag) override;
    long Keys_Enable_Disable(long flag) override;
    long AltTab1_Enable_Disable(long flag) override;
    long AltTab2_Enable_Disable(long zero, long flag) override;
    long TaskSwitching_Enable_Disable(long flag) override;
    long TaskManager_Enable_Disable(long flag) override;
    long CtrlAltDel_Enable_Disable(long flag) override;

    // True while the last flag of any key function was 0.
    bool KeyGroupDisabled() const;

  private:
    enum KeyFunction {
        kKeys,
        kAltTab1,
        kAltTab2,
        kTaskSwitching,
        kTaskManager,
        kCtrlAltDel,
        kKeyFunctionCount
    };

    void Record(const std::string& call) noexcept;
    void ShowHideWindowsOfType(const char* typeName, long flag);
    void SetKeyFunction(KeyFunction function, long flag);
    void ApplyKeyGroup();
    void TryGrab(bool calledByProgram);
    void ReleaseGrab();
    void StartRetrying();
    void StopRetrying();
    void ForgetWindow();

    static gboolean OnWindowEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnRetry(gpointer self);

    GtkWindow* window_ = nullptr;  // weak: cleared when the window is finalized
    GdkDisplay* display_ = nullptr;
    std::vector<gulong> handlers_;
    std::array<bool, kKeyFunctionCount> keyDisabled_{};
    bool holdingGrab_ = false;  // a grab was taken since the key group was last enabled
    guint32 grabTime_ = 0;      // the server time the grab is renewed with
    guint retrySource_ = 0;
};

// The lockdown library for the running session: an X11Lockdown on an X11 display, a
// RecordingLockdown anywhere else (Wayland, no display at all), where the shell cannot be
// reached from a client.
std::unique_ptr<LockdownLibrary> MakeLockdownForThisSession(GtkWindow* kioskWindow);

}  // namespace vz
