/*
 * Checks that ApplyKioskLockdown reads its settings from the hive and sends a fixed sequence of
 * show, hide, enable and disable calls to the installed lockdown. The fixture points the settings
 * at a temporary hive file and installs a RecordingLockdown, whose calls vector records each call
 * as text.
 */
#include "kiosk/Lockdown.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TempDir.h"
#include "core/CRegSettings.h"
#include "kiosk/Timers.h"

namespace vz {
namespace {

class LockdownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetSettingsHiveFile(dir_ / "hklm.sqlite");
        auto recording = std::make_unique<RecordingLockdown>();
        // The pointer is taken before ownership moves to SetLockdown, and it stays valid until
        // TearDown uninstalls that object.
        calls_ = &recording->calls;
        SetLockdown(std::move(recording));
    }
    void TearDown() override {
        SetLockdown(nullptr);
        // Restores the default hive file name, so later tests do not use the deleted temporary
        // folder.
        SetSettingsHiveFile("hklm.sqlite");
    }
    test::TempDir dir_;
    std::vector<std::string>* calls_ = nullptr;
};

TEST_F(LockdownTest, AnEmptyHiveLocksDesktopTaskbarVistaButtonAndKeys) {
    ApplyKioskLockdown();
    // With nothing stored, the defaults apply: -1 shows an element and 0 hides it. The start
    // button and the clock stay visible, while the desktop and taskbar are hidden and every
    // key-related call gets 0.
    EXPECT_EQ(*calls_,
              (std::vector<std::string>{
                  "Desktop_Show_Hide(0)", "StartButton_Show_Hide(-1)", "Clock_Show_Hide(-1)",
                  "Taskbar_Show_Hide(0)", "Vista_Start_Show_Hide(0)", "Keys_Enable_Disable(0)",
                  "AltTab1_Enable_Disable(0)", "AltTab2_Enable_Disable(0,0)",
                  "TaskSwitching_Enable_Disable(0)", "TaskManager_Enable_Disable(0)",
                  "CtrlAltDel_Enable_Disable(0)"}));
}

// Every case stores a value whose call differs from the one its default gives, so that a
// value that is not read at all fails the case.
TEST_F(LockdownTest, OnlyZeroShowsAnythingElseHides) {
    struct Case {
        const char* value;
        const char* stored;
        const char* expectedCall;
    } cases[] = {
        {"HIDE_DESKTOP", "0", "Desktop_Show_Hide(-1)"},
        {"HIDE_STARTBUTTON", "2", "StartButton_Show_Hide(0)"},
        {"HIDE_STARTBUTTON", "1", "StartButton_Show_Hide(0)"},
        {"HIDE_SYSTEMCLOCK", "yes", "Clock_Show_Hide(0)"},
        {"HIDE_SYSTEMCLOCK", "", "Clock_Show_Hide(0)"},
        {"HIDE_TASKBAR", "0", "Taskbar_Show_Hide(-1)"},
        {"HIDE_STARTBUTTON_VISTA", "0", "Vista_Start_Show_Hide(-1)"},
        {"DISABLE_CTRLALTDEL", "0", "AltTab2_Enable_Disable(0,-1)"},
        {"DISABLE_CTRLALTDEL", "0", "CtrlAltDel_Enable_Disable(-1)"},
    };
    for (const auto& c : cases) {
        // Each case stores one value, clears the log, applies the lockdown, and then deletes the
        // value, so the next case starts from the defaults. One stored DISABLE_CTRLALTDEL value
        // changes two calls.
        Settings().SaveRunSetting(kSettingsKey, c.value, c.stored);
        calls_->clear();
        ApplyKioskLockdown();
        EXPECT_NE(std::find(calls_->begin(), calls_->end(), c.expectedCall), calls_->end())
            << c.value << "=" << c.stored;
        Settings().DeleteRunSetting(kSettingsKey, c.value);
    }
}

}  // namespace
}  // namespace vz
