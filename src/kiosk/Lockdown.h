#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vz {

// The lockdown library: hides or shows parts of the desktop shell and disables or enables
// the system's key combinations. A flag is -1 (true) to show or enable and 0 to hide or
// disable. Every call has a lasting effect, also after the program ends, and repeating a
// call with the same flag changes nothing. Results carry no meaning.
class LockdownLibrary {
  public:
    virtual ~LockdownLibrary() = default;
    virtual long Desktop_Show_Hide(long flag) = 0;
    virtual long StartButton_Show_Hide(long flag) = 0;
    virtual long Taskbar_Show_Hide(long flag) = 0;
    virtual long Clock_Show_Hide(long flag) = 0;
    virtual long Vista_Start_Show_Hide(long flag) = 0;
    virtual long Keys_Enable_Disable(long flag) = 0;
    virtual long AltTab1_Enable_Disable(long flag) = 0;
    // The first argument is always 0.
    virtual long AltTab2_Enable_Disable(long zero, long flag) = 0;
    virtual long TaskSwitching_Enable_Disable(long flag) = 0;
    virtual long TaskManager_Enable_Disable(long flag) = 0;
    virtual long CtrlAltDel_Enable_Disable(long flag) = 0;
};

// Records every call as "Name(args)" (e.g. "AltTab2_Enable_Disable(0,-1)") and does
// nothing else. Serves the tests, and any session where the shell cannot be reached
// (no display, Wayland).
class RecordingLockdown : public LockdownLibrary {
  public:
    std::vector<std::string> calls;
    long Desktop_Show_Hide(long flag) override { return Record("Desktop_Show_Hide", flag); }
    long StartButton_Show_Hide(long flag) override { return Record("StartButton_Show_Hide", flag); }
    long Taskbar_Show_Hide(long flag) override { return Record("Taskbar_Show_Hide", flag); }
    long Clock_Show_Hide(long flag) override { return Record("Clock_Show_Hide", flag); }
    long Vista_Start_Show_Hide(long flag) override { return Record("Vista_Start_Show_Hide", flag); }
    long Keys_Enable_Disable(long flag) override { return Record("Keys_Enable_Disable", flag); }
    long AltTab1_Enable_Disable(long flag) override {
        return Record("AltTab1_Enable_Disable", flag);
    }
    long AltTab2_Enable_Disable(long zero, long flag) override {
        calls.push_back("AltTab2_Enable_Disable(" + std::to_string(zero) + "," +
                        std::to_string(flag) + ")");
        return 0;
    }
    long TaskSwitching_Enable_Disable(long flag) override {
        return Record("TaskSwitching_Enable_Disable", flag);
    }
    long TaskManager_Enable_Disable(long flag) override {
        return Record("TaskManager_Enable_Disable", flag);
    }
    long CtrlAltDel_Enable_Disable(long flag) override {
        return Record("CtrlAltDel_Enable_Disable", flag);
    }

  private:
    long Record(const char* name, long flag) {
        calls.push_back(std::string(name) + "(" + std::to_string(flag) + ")");
        return 0;
    }
};

// The library the program uses; a recording one until start-up installs the real one.
LockdownLibrary& Lockdown();
void SetLockdown(std::unique_ptr<LockdownLibrary> library);

// Puts the stored lockdown settings into force (hide values "0" show, anything else
// hides; the key group likewise).
void ApplyKioskLockdown();

}  // namespace vz
