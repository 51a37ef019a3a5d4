#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "kiosk/Autostart.h"
#include "kiosk/VisitorSessionFrame.h"

namespace vz {

// The kiosk configuration, reached only through the administrator's login. The check
// boxes put their lockdown into force at once, "Apply" stores them, and closing the window
// puts the stored lockdown back into force, which undoes clicks that were not applied.
// Modeless; a single instance lives as long as the program, hidden while closed, and is
// loaded afresh every time it opens.
class frmReg : public Gtk::Window {
  public:
    // programPath: the program's full path, which the auto-start entry runs.
    // autostartFile: the desktop's auto-start entry that mirrors the Run value.
    explicit frmReg(std::string programPath, std::string autostartFile = kDefaultAutostartFile);
    ~frmReg() override;

    // Loads the window as a new one (controls as designed, then Form_Load) and shows it
    // above owner when given. An open window is only brought to the front.
    void Open(Gtk::Window* owner = nullptr);

    void Form_Load();
    // Stored settings to controls, and controls to stored settings; both ignore errors.
    void LoadCFGSetting();
    void SaveCFGSetting();

    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    // The click actions of the lockdown boxes.
    void Hide_Desktop_Click();
    void Hide_StartButton_Click();
    void Hide_Taskbar_Click();
    void Hide_SystemClock_Click();
    void chk_vista_start_button_Click();
    void Disable_CtrlAltDel_Click();
    void txt_check_start_seconds_Change();

    // The fixed texts of the window: labels and frame captions, top to bottom.
    std::vector<std::string> LabelTexts() const;

    Gtk::CheckButton Hide_Desktop;
    Gtk::CheckButton Hide_StartButton;
    Gtk::CheckButton Hide_Taskbar;
    Gtk::CheckButton Hide_SystemClock;
    Gtk::CheckButton Disable_CtrlAltDel;
    Gtk::CheckButton Hide_All_Disks;
    Gtk::CheckButton Hide_Autorun;
    Gtk::CheckButton chk_vista_start_button;
    Gtk::CheckButton chk_Enable_Monitor;
    Gtk::Entry txt_check_seconds;
    Gtk::Entry txt_check_start_seconds;
    Gtk::Label Label1;
    Gtk::Entry Text1;
    Gtk::Button Command3;
    Gtk::Label Label2;
    Gtk::Button Command2;
    Gtk::Button Command5;
    Gtk::CheckButton Check1;
    Gtk::Button Command4;
    // Closes the window as its close box does. Without a window manager there is no close
    // box, and the window must still be closed from inside.
    Gtk::Button cmdClose;
    Gtk::Frame Frame2;
    Gtk::Frame Frame4;
    // Visitor sessions: stored and loaded with the other settings.
    VisitorSessionFrame Frame5;

  private:
    // A stored check box setting: its value name, default, and box.
    struct BoxSetting {
        const char* value;
        const char* defaultValue;
        Gtk::CheckButton frmReg::*box;
        // The lockdown reads this value at every start: any text but "0" hides or
        // disables.
        bool readByLockdown;
    };
    static const BoxSetting kBoxSettings[];

    void BuildLayout();
    // The state the window has when it is created, set without running any click action.
    void ResetToDesign();
    // Sends "0" (hide or disable) for a checked box and -1 (show or enable) otherwise.
    static long FlagOf(const Gtk::CheckButton& box) { return box.get_active() ? 0 : -1; }
    void Form_Unload();

    std::string programPath_;
    std::string autostartFile_;
    // Set while the controls are put back to their design state.
    bool resetting_ = false;
    sigc::connection unloadConnection_;

    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box urlRow_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box editorRow_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box lockdownBox_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box disksBox_{Gtk::ORIENTATION_VERTICAL};
    // The disk drives and the visitor sessions side by side, so that the window keeps to a
    // height that small screens show whole.
    Gtk::Box framesRow_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label disksNote_;
    Gtk::Grid monitorGrid_;
    Gtk::Label lblStartIn_;
    Gtk::Label lblAfterStart_;
    Gtk::Label lblCheckEvery_;
    Gtk::Label lblSeconds_;
    Gtk::Box bottomRow_{Gtk::ORIENTATION_HORIZONTAL};
};

}  // namespace vz
