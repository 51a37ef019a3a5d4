/*
 * Keeps one process-wide lockdown library, which stays a recording one until start-up installs
 * another, and puts the stored kiosk settings into force through it. ApplyKioskLockdown reads each
 * flag and then makes the matching library call.
 */
#include "kiosk/Lockdown.h"

#include "core/CRegSettings.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"

namespace vz {

namespace {

std::unique_ptr<LockdownLibrary>& Installed() {
    // A function-local static, so it is created on first use and every caller shares the same
    // slot.
    static std::unique_ptr<LockdownLibrary> library = std::make_unique<RecordingLockdown>();
    return library;
}

}  // namespace

LockdownLibrary& Lockdown() {
    return *Installed();
}

void SetLockdown(std::unique_ptr<LockdownLibrary> library) {
    // A null argument puts a recording library back, so Lockdown() never dereferences null.
    Installed() = library ? std::move(library) : std::make_unique<RecordingLockdown>();
}

void ApplyKioskLockdown() {
    // Each step goes on after a failing one.
    auto flagOf = [](const char* value, const char* defaultValue) -> long {
        const std::string stored = IgnoringErrors(
            [&] { return Settings().GetRunSetting(kSettingsKey, value, defaultValue); });
        // Only a stored "0" gives -1 (show or enable); anything else gives 0. For example, an
        // absent HIDE_DESKTOP reads as "1" and hides the desktop.
        return stored == "0" ? -1 : 0;
    };
    LockdownLibrary& lib = Lockdown();
    const long desktop = flagOf("HIDE_DESKTOP", "1");
    IgnoringErrors([&] { lib.Desktop_Show_Hide(desktop); });
    const long startButton = flagOf("HIDE_STARTBUTTON", "0");
    IgnoringErrors([&] { lib.StartButton_Show_Hide(startButton); });
    const long clock = flagOf("HIDE_SYSTEMCLOCK", "0");
    IgnoringErrors([&] { lib.Clock_Show_Hide(clock); });
    const long taskbar = flagOf("HIDE_TASKBAR", "1");
    IgnoringErrors([&] { lib.Taskbar_Show_Hide(taskbar); });
    const long vista = flagOf("HIDE_STARTBUTTON_VISTA", "1");
    IgnoringErrors([&] { lib.Vista_Start_Show_Hide(vista); });
    // One setting drives all six key-group calls that follow.
    const long keys = flagOf("DISABLE_CTRLALTDEL", "1");
    IgnoringErrors([&] { lib.Keys_Enable_Disable(keys); });
    IgnoringErrors([&] { lib.AltTab1_Enable_Disable(keys); });
    IgnoringErrors([&] { lib.AltTab2_Enable_Disable(0, keys); });
    IgnoringErrors([&] { lib.TaskSwitching_Enable_Disable(keys); });
    IgnoringErrors([&] { lib.TaskManager_Enable_Disable(keys); });
    IgnoringErrors([&] { lib.CtrlAltDel_Enable_Disable(keys); });
}

}  // namespace vz
