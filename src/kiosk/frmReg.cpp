#include "kiosk/frmReg.h"

#include <cstdint>
#include <utility>

#include "browser/AppForms.h"
#include "browser/frmWB.h"
#include "core/BuildSettings.h"
#include "core/CRegSettings.h"
#include "core/TextCodec.h"
#include "core/VbError.h"
#include "core/modMain.h"
#include "kiosk/Lockdown.h"
#include "kiosk/Timers.h"
#include "popups/frmPopupOptions.h"
#include "winctl/MessageBox.h"
#include "winctl/WindowManagement.h"

namespace vz {

namespace {

constexpr const char* kForm = "frmReg";
constexpr const char* kCheckSecondsValue = "CheckProcessSeconds";
constexpr const char* kCheckSecondsDefault = "30";
constexpr const char* kStartSecondsValue = "StartProcessSeconds";
constexpr const char* kStartSecondsDefault = "90";
// Every drive letter from A to Z; "NoDrives" hides them and "NoDriveAutoRun" stops their
// autorun.
constexpr std::int32_t kAllDrives = 67108863;

}  // namespace

// In the order the settings are loaded and stored.
const frmReg::BoxSetting frmReg::kBoxSettings[] = {
    {"HIDE_DESKTOP", "1", &frmReg::Hide_Desktop, true},
    {"HIDE_STARTBUTTON", "0", &frmReg::Hide_StartButton, true},
    {"HIDE_TASKBAR", "1", &frmReg::Hide_Taskbar, true},
    {"HIDE_SYSTEMCLOCK", "0", &frmReg::Hide_SystemClock, true},
    {"DISABLE_CTRLALTDEL", "1", &frmReg::Disable_CtrlAltDel, true},
    {"HIDE_ALL_DISKS", "0", &frmReg::Hide_All_Disks, false},
    {"HIDE_AUTORUN", "0", &frmReg::Hide_Autorun, false},
    {"HIDE_STARTBUTTON_VISTA", "1", &frmReg::chk_vista_start_button, true},
    {"Monitor_Restart", "0", &frmReg::chk_Enable_Monitor, false},
};

frmReg::frmReg(std::string programPath, std::string autostartFile)
    : programPath_(std::move(programPath)), autostartFile_(std::move(autostartFile)) {
    set_title("Change the Configurations");
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_resizable(false);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_keep_above(true);
    BuildLayout();

    // A user's click and a change made by loading the settings both act at once, as the
    // window's loading relies on.
    auto onToggle = [this](Gtk::CheckButton& box, void (frmReg::*action)()) {
        box.signal_toggled().connect([this, action] {
            if (!resetting_) {
                (this->*action)();
            }
        });
    };
    onToggle(Hide_Desktop, &frmReg::Hide_Desktop_Click);
    onToggle(Hide_StartButton, &frmReg::Hide_StartButton_Click);
    onToggle(Hide_Taskbar, &frmReg::Hide_Taskbar_Click);
    onToggle(Hide_SystemClock, &frmReg::Hide_SystemClock_Click);
    onToggle(chk_vista_start_button, &frmReg::chk_vista_start_button_Click);
    onToggle(Disable_CtrlAltDel, &frmReg::Disable_CtrlAltDel_Click);
    txt_check_start_seconds.signal_changed().connect([this] {
        if (!resetting_) {
            txt_check_start_seconds_Change();
        }
    });
    Command3.signal_clicked().connect([this] { Command3_Click(); });
    Command4.signal_clicked().connect([this] { Command4_Click(); });
    Command5.signal_clicked().connect([this] { Command5_Click(); });
    Command2.signal_clicked().connect([this] { Command2_Click(); });
    cmdClose.signal_clicked().connect([this] { hide(); });

    // Closing unloads the window; it is hidden and kept, and loaded afresh on the next
    // opening. Every way of hiding it counts as closing.
    signal_delete_event().connect([this](GdkEventAny*) {
        hide();
        return true;
    });
    unloadConnection_ = signal_hide().connect([this] { Form_Unload(); });
    ResetToDesign();
}

frmReg::~frmReg() {
    // Destroying a shown window hides it; the end of the program must leave the shell as
    // the settings left it, so no unload runs then.
    unloadConnection_.disconnect();
}

void frmReg::BuildLayout() {
    Label1.set_text("You can change Vaviv Izodure's Start up URL");
    Label1.set_xalign(0);
    Text1.set_hexpand(true);
    Text1.set_width_chars(40);
    Command3.set_label("Change it");
    urlRow_.set_spacing(6);
    urlRow_.pack_start(Text1, Gtk::PACK_EXPAND_WIDGET);
    urlRow_.pack_start(Command3, Gtk::PACK_SHRINK);

    Label2.set_text("You can edit the favorite menu");
    Label2.set_xalign(0);
    Command2.set_label("Favorites Editor");
    Command5.set_label("Block or allow website");
    editorRow_.set_spacing(6);
    editorRow_.pack_start(Command2, Gtk::PACK_SHRINK);
    editorRow_.pack_start(Command5, Gtk::PACK_SHRINK);

    Hide_Desktop.set_label("Hide Desktop");
    Hide_StartButton.set_label("Hide Start Button");
    Hide_Taskbar.set_label("Hide Taskbar");
    Hide_SystemClock.set_label("Hide System Clock");
    chk_vista_start_button.set_label("Hide Vista Start Button");
    Disable_CtrlAltDel.set_label(
        "Disable Ctrl+Alt+Del, Ctrl+Shift+Esc, Task Manager, Task Switching Keys, Alt+Tab, "
        "Alt+Esc");
    for (Gtk::CheckButton* box :
         {&Hide_Desktop, &Hide_StartButton, &Hide_Taskbar, &Hide_SystemClock,
          &chk_vista_start_button, &Disable_CtrlAltDel}) {
        lockdownBox_.pack_start(*box, Gtk::PACK_SHRINK);
    }

    Frame2.set_label("Disk Drives Access");
    disksNote_.set_text(
        "hide all your local, network, Floppy and USB drives from Windows Applications");
    disksNote_.set_xalign(0);
    disksNote_.set_line_wrap(true);
    // Narrow, beside the visitor sessions.
    disksNote_.set_max_width_chars(32);
    Hide_All_Disks.set_label("Hide All Disk Drives");
    Hide_Autorun.set_label("Disallow All Autorun");
    disksBox_.set_border_width(6);
    disksBox_.pack_start(disksNote_, Gtk::PACK_SHRINK);
    disksBox_.pack_start(Hide_All_Disks, Gtk::PACK_SHRINK);
    disksBox_.pack_start(Hide_Autorun, Gtk::PACK_SHRINK);
    Frame2.add(disksBox_);

    Frame4.set_label(
        "Monitoring if the browser has been killed and reboot PC if the browser is killed");
    chk_Enable_Monitor.set_label("Enable Monitoring");
    lblStartIn_.set_text("Start to monitor in");
    lblAfterStart_.set_text("seconds after PC start");
    lblCheckEvery_.set_text(" Check Every");
    lblSeconds_.set_text("seconds");
    for (Gtk::Label* label : {&lblStartIn_, &lblAfterStart_, &lblCheckEvery_, &lblSeconds_}) {
        label->set_xalign(0);
    }
    txt_check_start_seconds.set_width_chars(6);
    txt_check_seconds.set_width_chars(6);
    monitorGrid_.set_border_width(6);
    monitorGrid_.set_row_spacing(6);
    monitorGrid_.set_column_spacing(6);
    monitorGrid_.attach(chk_Enable_Monitor, 0, 0, 3, 1);
    monitorGrid_.attach(lblStartIn_, 0, 1);
    monitorGrid_.attach(txt_check_start_seconds, 1, 1);
    monitorGrid_.attach(lblAfterStart_, 2, 1);
    monitorGrid_.attach(lblCheckEvery_, 0, 2);
    monitorGrid_.attach(txt_check_seconds, 1, 2);
    monitorGrid_.attach(lblSeconds_, 2, 2);
    Frame4.add(monitorGrid_);

    Check1.set_label("Run Vaviv Izodure When PC start");
    Command4.set_label("Apply");
    bottomRow_.set_spacing(6);
    bottomRow_.pack_start(Check1, Gtk::PACK_EXPAND_WIDGET);
    bottomRow_.pack_start(Command4, Gtk::PACK_SHRINK);
    cmdClose.set_label("Close");
    bottomRow_.pack_start(cmdClose, Gtk::PACK_SHRINK);

    layout_.set_spacing(8);
    layout_.set_border_width(12);
    layout_.pack_start(Label1, Gtk::PACK_SHRINK);
    layout_.pack_start(urlRow_, Gtk::PACK_SHRINK);
    layout_.pack_start(Label2, Gtk::PACK_SHRINK);
    layout_.pack_start(editorRow_, Gtk::PACK_SHRINK);
    layout_.pack_start(lockdownBox_, Gtk::PACK_SHRINK);
    framesRow_.set_spacing(8);
    framesRow_.pack_start(Frame2, Gtk::PACK_EXPAND_WIDGET);
    framesRow_.pack_start(Frame5, Gtk::PACK_SHRINK);
    layout_.pack_start(framesRow_, Gtk::PACK_SHRINK);
    layout_.pack_start(Frame4, Gtk::PACK_SHRINK);
    layout_.pack_start(bottomRow_, Gtk::PACK_SHRINK);
    add(layout_);
    layout_.show_all();
}

void frmReg::ResetToDesign() {
    resetting_ = true;
    for (const BoxSetting& setting : kBoxSettings) {
        (this->*setting.box).set_active(false);
    }
    Check1.set_active(false);
    txt_check_seconds.set_text(kCheckSecondsDefault);
    txt_check_start_seconds.set_text(kStartSecondsDefault);
    Text1.set_text(KioskHomeUrl());
    Frame5.Show(VisitorSessionSettings{});
    resetting_ = false;
}

void frmReg::Open(Gtk::Window* owner) {
    FormGuard(kForm, "Show", [&] {
        if (owner) {
            set_transient_for(*owner);
        }
        if (!get_visible()) {
            ResetToDesign();
            Form_Load();
        }
        winctl::FocusWindow(*this);
    });
}

void frmReg::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        const std::string run = Settings().GetRunSetting(kRunKey, kRunValueName, "");
        Text1.set_text(GetDefaultUrl());
        Check1.set_active(!run.empty());
        LoadCFGSetting();
    });
}

void frmReg::Form_Unload() {
    // What the boxes changed without "Apply" goes back to what is stored.
    FormGuard(kForm, "Form_Unload", [] { ApplyKioskLockdown(); });
}

void frmReg::LoadCFGSetting() {
    for (const BoxSetting& setting : kBoxSettings) {
        IgnoringErrors([&] {
            const std::string stored =
                Settings().GetRunSetting(kSettingsKey, setting.value, setting.defaultValue);
            // A box shows what the lockdown puts into force for the stored text, so that
            // "Apply" writes back what is in force: a text such as "2" or "yes" hides as
            // "1" does, and a box that showed it unchecked would silently undo it.
            if (setting.readByLockdown) {
                (this->*setting.box).set_active(stored != "0");
                return;
            }
            // A text that is no number raises a type mismatch and leaves the box alone,
            // and so does a number that is not a box state.
            const int state = CInt(stored);
            if (state == 0 || state == 1) {
                (this->*setting.box).set_active(state == 1);
            }
        });
    }
    IgnoringErrors([&] {
        txt_check_seconds.set_text(
            Settings().GetRunSetting(kSettingsKey, kCheckSecondsValue, kCheckSecondsDefault));
    });
    IgnoringErrors([&] {
        txt_check_start_seconds.set_text(
            Settings().GetRunSetting(kSettingsKey, kStartSecondsValue, kStartSecondsDefault));
    });
    IgnoringErrors([&] { Frame5.Show(LoadVisitorSessionSettings(Settings())); });
}

void frmReg::SaveCFGSetting() {
    CRegSettings& settings = Settings();
    IgnoringErrors([&] {
        settings.SaveSettingPoliciesDWORD("", "NoDrives",
                                          Hide_All_Disks.get_active() ? kAllDrives : 0);
    });
    IgnoringErrors([&] {
        settings.SaveSettingPoliciesDWORD("", "NoDriveAutoRun",
                                          Hide_Autorun.get_active() ? kAllDrives : 0);
    });
    for (const BoxSetting& setting : kBoxSettings) {
        IgnoringErrors([&] {
            settings.SaveRunSetting(kSettingsKey, setting.value,
                                    (this->*setting.box).get_active() ? "1" : "0");
        });
    }
    IgnoringErrors([&] {
        settings.SaveRunSetting(kSettingsKey, kCheckSecondsValue,
                                TrimBlanks(txt_check_seconds.get_text().raw()));
    });
    IgnoringErrors([&] {
        settings.SaveRunSetting(kSettingsKey, kStartSecondsValue,
                                txt_check_start_seconds.get_text().raw());
    });
    IgnoringErrors([&] { SaveVisitorSessionSettings(settings, Frame5.Values()); });
}

void frmReg::Command3_Click() {
    FormGuard(kForm, "Command3_Click", [&] { SaveDefaultUrl(Text1.get_text().raw()); });
}

void frmReg::Command4_Click() {
    FormGuard(kForm, "Command4_Click", [&] {
        // The desktop's auto-start entry follows the Run value. Like a refused registry
        // write, a failure to write it goes unreported: the reboot message below is all
        // the administrator is told either way.
        CRegSettings& settings = Settings();
        if (!Check1.get_active()) {
            settings.DeleteRunSetting(kRunKey, kRunValueName);
            RemoveAutostartEntry(autostartFile_);
        } else {
            settings.SaveRunSetting(kRunKey, kRunValueName, programPath_);
            WriteAutostartEntry(autostartFile_, programPath_);
        }
        SaveCFGSetting();
        winctl::ShowMessageBox("The changes will take effect after you reboot your PC!", this,
                               mb::kOk, build::kProductName);
    });
}

// The favorites are edited in the favorites window, the one place that shows them whole
// and offers every change; the add/edit dialog alone, with nothing to edit in it, would
// change nothing.
void frmReg::Command2_Click() {
    FormGuard(kForm, "Command2_Click", [&] {
        if (frmWB* wb = AppForms().wb) {
            wb->ShowFavoritesWindow(this);
        }
    });
}

void frmReg::Command5_Click() {
    FormGuard(kForm, "Command5_Click", [&] {
        if (frmBlockOptions* editor = AppForms().blockOptions) {
            editor->ShowModal(this);
        }
    });
}

void frmReg::Hide_Desktop_Click() {
    FormGuard(kForm, "Hide_Desktop_Click",
              [&] { Lockdown().Desktop_Show_Hide(FlagOf(Hide_Desktop)); });
}

void frmReg::Hide_StartButton_Click() {
    FormGuard(kForm, "Hide_StartButton_Click",
              [&] { Lockdown().StartButton_Show_Hide(FlagOf(Hide_StartButton)); });
}

void frmReg::Hide_Taskbar_Click() {
    FormGuard(kForm, "Hide_Taskbar_Click",
              [&] { Lockdown().Taskbar_Show_Hide(FlagOf(Hide_Taskbar)); });
}

void frmReg::Hide_SystemClock_Click() {
    FormGuard(kForm, "Hide_SystemClock_Click",
              [&] { Lockdown().Clock_Show_Hide(FlagOf(Hide_SystemClock)); });
}

void frmReg::chk_vista_start_button_Click() {
    FormGuard(kForm, "chk_vista_start_button_Click",
              [&] { Lockdown().Vista_Start_Show_Hide(FlagOf(chk_vista_start_button)); });
}

void frmReg::Disable_CtrlAltDel_Click() {
    FormGuard(kForm, "Disable_CtrlAltDel_Click", [&] {
        LockdownLibrary& lib = Lockdown();
        const long flag = FlagOf(Disable_CtrlAltDel);
        lib.CtrlAltDel_Enable_Disable(flag);
        lib.TaskManager_Enable_Disable(flag);
        lib.TaskSwitching_Enable_Disable(flag);
        lib.AltTab2_Enable_Disable(0, flag);
        lib.AltTab1_Enable_Disable(flag);
        if (flag != 0) {
            // Giving Alt+Tab back, the second method runs once more after the first, so
            // that whichever of the two acts last leaves the switching enabled.
            lib.AltTab2_Enable_Disable(0, flag);
        }
        lib.Keys_Enable_Disable(flag);
    });
}

void frmReg::txt_check_start_seconds_Change() {
    FormGuard(kForm, "txt_check_start_seconds_Change", [&] {
        winctl::ShowMessageBox(
            "Please make sure you give enought time to start Vaviv Izodure after PC start, "
            "otherwise the PC will reboot all the time!",
            this, mb::kOk, build::kProductName);
    });
}

std::vector<std::string> frmReg::LabelTexts() const {
    return {Label1.get_text(),         Label2.get_text(),         Frame2.get_label(),
            disksNote_.get_text(),     Frame4.get_label(),        lblStartIn_.get_text(),
            lblAfterStart_.get_text(), lblCheckEvery_.get_text(), lblSeconds_.get_text()};
}

}  // namespace vz
