/*
 * Tests the login, password-change and kiosk configuration windows by driving their GTK widgets
 * from code: text goes into entries, buttons are clicked, and the close box is sent as a delete
 * event. Each test starts on a settings hive in a temporary folder and a RecordingLockdown whose
 * call list shows every shell change in order. Message boxes are answered from a queue and
 * recorded as title and text. The tests then compare these records with the stored settings, the
 * autostart entry file and which windows are visible.
 */
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "browser/AppForms.h"
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "kiosk/Autostart.h"
#include "kiosk/Lockdown.h"
#include "kiosk/Timers.h"
#include "kiosk/frmChangePassword.h"
#include "kiosk/frmLogin.h"
#include "kiosk/frmReg.h"
#include "popups/frmPopupOptions.h"
#include "winctl/MessageBox.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Apply stores this path as the Run value and writes it into the autostart entry; the space in it
// must come through both unchanged.
constexpr const char* kProgram = "/opt/vaviv izodure/vavivizodure";
// Expected boxes in the title|text form TakeBoxes builds; they are compared byte for byte,
// spelling included.
constexpr const char* kInvalid = "Login|Invalid Password, try again!";
constexpr const char* kMismatch =
    "Change Password|New Password and Confirm Password does not match, try again!";
constexpr const char* kTooShort =
    "Change Password|New Password must be 6 charachators or more, try again";
constexpr const char* kChanged = "Change Password|Password has been changed!";
constexpr const char* kNotChanged =
    "Change Password|The password could not be changed: the settings could not be written.";
constexpr const char* kStartWarning =
    "Vaviv Izodure|Please make sure you give enought time to start Vaviv Izodure after PC "
    "start, otherwise the PC will reboot all the time!";
constexpr const char* kReboot =
    "Vaviv Izodure|The changes will take effect after you reboot your PC!";

// Runs every pending main-loop event without blocking, so the handlers queued by a click or a hide
// have run before the test looks at the result.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

// The close box, as the window manager sends it.
void PressCloseBox(Gtk::Window& window) {
    // A zeroed GdkEventAny of type GDK_DELETE, passed to event(), goes through the window's delete
    // handling just as a close from the window manager would, with no window manager running.
    GdkEventAny event{};
    event.type = GDK_DELETE;
    window.event(reinterpret_cast<GdkEvent*>(&event));
    Pump();
}

// Valid only while SetUp's RecordingLockdown is installed; the static_cast relies on Lockdown()
// returning that object.
Calls& LockdownCalls() {
    return static_cast<RecordingLockdown&>(Lockdown()).calls;
}

// The stored lockdown put into force with nothing stored: every part hidden but the start
// button and the clock, and the key group disabled.
const Calls kStoredDefaultsApplied = {
    "Desktop_Show_Hide(0)",
    "StartButton_Show_Hide(-1)",
    "Clock_Show_Hide(-1)",
    "Taskbar_Show_Hide(0)",
    "Vista_Start_Show_Hide(0)",
    "Keys_Enable_Disable(0)",
    "AltTab1_Enable_Disable(0)",
    "AltTab2_Enable_Disable(0,0)",
    "TaskSwitching_Enable_Disable(0)",
    "TaskManager_Enable_Disable(0)",
    "CtrlAltDel_Enable_Disable(0)",
};
// The order in which the key-group box disables its six parts, as recorded when loading checks
// that box.
const Calls kKeyGroupDisabled = {
    "CtrlAltDel_Enable_Disable(0)",    "TaskManager_Enable_Disable(0)",
    "TaskSwitching_Enable_Disable(0)", "AltTab2_Enable_Disable(0,0)",
    "AltTab1_Enable_Disable(0)",       "Keys_Enable_Disable(0)",
};
// The enabling sequence is not the disabling one reversed. It has seven calls, with AltTab2 sent
// both before and after AltTab1, each time with a second argument of -1.
const Calls kKeyGroupEnabled = {
    "CtrlAltDel_Enable_Disable(-1)",    "TaskManager_Enable_Disable(-1)",
    "TaskSwitching_Enable_Disable(-1)", "AltTab2_Enable_Disable(0,-1)",
    "AltTab1_Enable_Disable(-1)",       "AltTab2_Enable_Disable(0,-1)",
    "Keys_Enable_Disable(-1)",
};

// Joins expected call lists in order, so a load sequence can be written as its single calls plus
// the key-group block.
Calls Concat(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// The three administration windows wired as the program wires them, on a fresh hive, with
// a recording lockdown library and message boxes answered from the queue.
class AdminWindowsTest : public ::testing::Test {
  protected:
    // Each test gets its own hive file under dir_, so nothing one test stores is seen by the next;
    // the lockdown and the box queue are replaced before any test step.
    void SetUp() override {
        SetSettingsHiveFile(dir_ / "hklm.sqlite");
        SetLockdown(std::make_unique<RecordingLockdown>());
        // Cleared so that Command5 finds no editor unless a test installs one.
        AppForms().blockOptions = nullptr;
        AnswerEveryBox();
    }
    // The windows are hidden before the lockdown is removed, because hiding the configuration
    // window puts the stored lockdown back through Lockdown(). Pump lets those handlers run while
    // the recorder still exists. The hive then goes back to the plain file name.
    void TearDown() override {
        login_.hide();
        change_.hide();
        reg_.hide();
        Pump();
        winctl::ResetDialogSeams();
        SetLockdown(nullptr);
        AppForms().blockOptions = nullptr;
        SetSettingsHiveFile("hklm.sqlite");
    }

    // "title|text" of every box shown so far, then forgets them.
    static std::vector<std::string> TakeBoxes() {
        // The record must be read before AnswerEveryBox, whose reset is what forgets the boxes;
        // the reset also refills the answer queue for the next step.
        std::vector<std::string> boxes;
        for (const auto& b : winctl::ShownMessageBoxes()) {
            boxes.push_back(b.title + "|" + b.text);
        }
        AnswerEveryBox();
        return boxes;
    }

    // Every box is answered, so an unexpected one is recorded instead of waiting for a
    // click; the tests compare the whole record.
    static void AnswerEveryBox() {
        winctl::ResetDialogSeams();
        // Fifty OK answers are far more than any step here shows, so an extra box is recorded
        // instead of blocking the test.
        for (int i = 0; i < 50; ++i) {
            winctl::QueueMessageBoxAnswer(mb::kIdOk);
        }
    }

    // Tells a missing value apart from an empty one: nullopt only when the hive has no such value,
    // otherwise the text GetRunSetting reads for it.
    static std::optional<std::string> Stored(const std::string& key, const std::string& name) {
        auto value = Settings().GetHive().QueryValue(key, name);
        if (!value) {
            return std::nullopt;
        }
        return Settings().GetRunSetting(key, name, "");
    }

    // Fills all three entries and clicks OK, so each case runs the dialog's own checks in the
    // order the dialog applies them.
    void ChangePassword(const std::string& oldPassword, const std::string& newPassword,
                        const std::string& confirmation) {
        change_.txtPasswordOld.set_text(oldPassword);
        change_.txtPassword.set_text(newPassword);
        change_.txtPassword0.set_text(confirmation);
        change_.cmdChange.clicked();
    }

    // True only when all four password entries of both windows are empty, since every outcome is
    // expected to clear them.
    bool PasswordBoxesEmpty() {
        return change_.txtPasswordOld.get_text().empty() &&
               change_.txtPassword.get_text().empty() && change_.txtPassword0.get_text().empty() &&
               login_.txtPassword.get_text().empty();
    }

    // Declaration order matters: autostart_ reads dir_, reg_ reads autostart_, and members are
    // initialised in that order.
    test::TempDir dir_;
    std::string autostart_ = (dir_ / "xdg" / "autostart" / "vavivizodure.desktop").string();
    frmChangePassword change_;
    // The autostart entry lies inside dir_, under xdg/autostart, so Apply writes only into the
    // test's folder.
    frmReg reg_{kProgram, autostart_};
    // login_ is handed change_ and reg_, the windows it passes on to, so both are declared before
    // it.
    frmLogin login_{change_, reg_};
};

// ---- Login and password ------------------------------------------------------------------

TEST_F(AdminWindowsTest, CaptionsAndPasswordBoxesThatNeverEcho) {
    EXPECT_EQ(login_.get_title(), "Login");
    EXPECT_EQ(login_.lblLabels.get_text(), "Password:");
    // The label's mnemonic key is p, and it moves the focus to the password entry.
    EXPECT_EQ(login_.lblLabels.get_mnemonic_keyval(), GDK_KEY_p);
    EXPECT_EQ(login_.lblLabels.get_mnemonic_widget(), &login_.txtPassword);
    EXPECT_EQ(login_.cmdOK.get_label(), "Login");
    EXPECT_EQ(login_.cmdCancel.get_label(), "Cancel");
    EXPECT_EQ(login_.cmdChange.get_label(), "Change Password");

    EXPECT_EQ(change_.get_title(), "Administrator Change Password");
    EXPECT_EQ(change_.LabelTexts(),
              (std::vector<std::string>{
                  "Default Password is \"pluvialmarshgate\".  Please change it and do not "
                  "forget the new password otherwise you will not be able to make change "
                  "anymore without reinstallation.",
                  "Old Password:", "New Password:", "Confirm New Password:"}));
    EXPECT_EQ(change_.cmdChange.get_label(), "OK");
    EXPECT_EQ(change_.cmdCancel.get_label(), "Cancel");

    // Every password entry hides its text and shows * for each character.
    for (Gtk::Entry* box : {&login_.txtPassword, &change_.txtPasswordOld, &change_.txtPassword,
                            &change_.txtPassword0}) {
        EXPECT_FALSE(box->get_visibility());
        EXPECT_EQ(box->get_invisible_char(), U'*');
    }
}

// With no password stored, OpenAdministrative skips the login and opens the change dialog, not
// modal and showing the reminder label.
TEST_F(AdminWindowsTest, FirstStartForcesAChangeOfTheFactoryPassword) {
    login_.OpenAdministrative(nullptr);
    ASSERT_TRUE(change_.get_visible());
    EXPECT_FALSE(login_.get_visible());
    EXPECT_TRUE(change_.Label1.get_visible());
    EXPECT_FALSE(change_.get_modal());

    ChangePassword("pluvialmarshgate", "Harbour7", "Harbour7");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kChanged});
    EXPECT_FALSE(change_.get_visible());
    EXPECT_TRUE(PasswordBoxesEmpty());

    // Only a hash of the password is stored.
    const std::optional<std::string> stored = Stored(kSettingsKey, "PASSWORD");
    ASSERT_TRUE(stored);
    // The stored text starts with the argon2id prefix and holds none of the plain password.
    // CheckAdminPassword then accepts only the new password.
    EXPECT_EQ(stored->rfind("$argon2id$", 0), 0u) << *stored;
    EXPECT_EQ(stored->find("Harbour7"), std::string::npos);
    EXPECT_TRUE(CheckAdminPassword("Harbour7"));
    EXPECT_FALSE(CheckAdminPassword("pluvialmarshgate"));

    // With the factory password gone, the menu entry asks for the login, and the change
    // dialog no longer shows the reminder.
    login_.OpenAdministrative(nullptr);
    EXPECT_TRUE(login_.get_visible());
    EXPECT_FALSE(change_.get_visible());
    login_.cmdChange.clicked();
    EXPECT_TRUE(change_.get_visible());
    EXPECT_FALSE(login_.get_visible());
    EXPECT_FALSE(change_.Label1.get_visible());
    EXPECT_TRUE(TakeBoxes().empty());
}

// The cases run in the listed order against one dialog and one hive, so the last two build on each
// other: the seventh sets the password to abcdef, and the eighth uses that as its old password.
TEST_F(AdminWindowsTest, ChangeDialogAnswersEveryEntryInItsOrder) {
    ASSERT_TRUE(SaveAdminPassword("Current1"));
    struct Case {
        const char* name;
        const char* oldPassword;
        const char* newPassword;
        const char* confirmation;
        const char* box;
        bool staysOpen;
        const char* inForce;
    };
    // Each case gives the one box expected, whether the dialog stays open, and the password in
    // force afterwards. Length counts characters, not bytes: five two-byte letters (ten bytes) are
    // too short, six are enough, and a mismatch is reported before the length.
    const Case cases[] = {
        {"old password in the wrong case", "current1", "abcdef", "abcdef", kInvalid, true,
         "Current1"},
        {"empty old password", "", "abcdef", "abcdef", kInvalid, true, "Current1"},
        {"mismatch is reported before the length", "Current1", "abc", "abd", kMismatch, true,
         "Current1"},
        {"confirmation differs in case", "Current1", "Abcdef", "abcdef", kMismatch, true,
         "Current1"},
        {"five characters", "Current1", "abcde", "abcde", kTooShort, true, "Current1"},
        {"five characters of two bytes each", "Current1", "\u00e4\u00f6\u00fc\u00df\u00e9",
         "\u00e4\u00f6\u00fc\u00df\u00e9", kTooShort, true, "Current1"},
        {"six characters", "Current1", "abcdef", "abcdef", kChanged, false, "abcdef"},
        {"six characters of two bytes each", "abcdef", "\u00e4\u00f6\u00fc\u00df\u00e9\u00e8",
         "\u00e4\u00f6\u00fc\u00df\u00e9\u00e8", kChanged, false,
         "\u00e4\u00f6\u00fc\u00df\u00e9\u00e8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Open runs on every pass because a successful change hides the dialog.
        change_.Open();
        ChangePassword(c.oldPassword, c.newPassword, c.confirmation);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(change_.get_visible(), c.staysOpen);
        EXPECT_TRUE(PasswordBoxesEmpty());
        EXPECT_TRUE(CheckAdminPassword(c.inForce));
        // Only a wrong old password is checked to move the focus back to the old-password entry.
        if (std::string(c.box) == kInvalid) {
            EXPECT_EQ(change_.get_focus(), &change_.txtPasswordOld);
        }
    }
}

// The hive path points into a folder that does not exist, so saving fails. The dialog must show
// one box with the stop icon, stay open, and leave the factory password in force.
TEST_F(AdminWindowsTest, RefusedWriteIsReportedAndTheDialogStaysOpen) {
    // A hive that cannot be written, as without rights on the machine settings. The
    // factory password still opens the way.
    SetSettingsHiveFile(dir_ / "missing" / "hklm.sqlite");
    login_.OpenAdministrative(nullptr);
    ASSERT_TRUE(change_.get_visible());
    ChangePassword("pluvialmarshgate", "abcdef", "abcdef");
    // The flags are read before TakeBoxes resets the record.
    const auto& shown = winctl::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].flags, mb::kOk | mb::kIconStop);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kNotChanged});
    EXPECT_TRUE(change_.get_visible());
    EXPECT_TRUE(PasswordBoxesEmpty());
    EXPECT_TRUE(IsDefaultAdminPassword());
}

// The check is case-sensitive: each of the four wrong forms, the empty one included, gives the
// same box and leaves the login open with an empty, focused entry.
TEST_F(AdminWindowsTest, LoginAnswersEveryPath) {
    ASSERT_TRUE(SaveAdminPassword("Current1"));

    // Wrong (letter case counts): the message, an empty box with the focus, still open.
    login_.OpenAdministrative(nullptr);
    ASSERT_TRUE(login_.get_visible());
    EXPECT_FALSE(login_.get_modal());
    for (const char* wrong : {"current1", "CURRENT1", "Current", ""}) {
        SCOPED_TRACE(wrong);
        login_.txtPassword.set_text(wrong);
        login_.cmdOK.clicked();
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kInvalid});
        EXPECT_TRUE(login_.get_visible());
        EXPECT_FALSE(reg_.get_visible());
        EXPECT_TRUE(login_.txtPassword.get_text().empty());
        EXPECT_EQ(login_.get_focus(), &login_.txtPassword);
    }

    // Cancel and the close box both hide the dialog and empty the box.
    login_.txtPassword.set_text("Curr");
    login_.cmdCancel.clicked();
    EXPECT_FALSE(login_.get_visible());
    EXPECT_TRUE(login_.txtPassword.get_text().empty());
    login_.Open();
    login_.txtPassword.set_text("Curr");
    PressCloseBox(login_);
    EXPECT_FALSE(login_.get_visible());
    EXPECT_TRUE(login_.txtPassword.get_text().empty());

    // Right: the configuration opens and the login goes.
    login_.Open();
    login_.txtPassword.set_text("Current1");
    login_.cmdOK.clicked();
    // A right password hands over to the configuration window and shows no box.
    EXPECT_TRUE(reg_.get_visible());
    EXPECT_FALSE(login_.get_visible());
    EXPECT_TRUE(login_.txtPassword.get_text().empty());
    EXPECT_TRUE(TakeBoxes().empty());

    // The change dialog's Cancel and close box hide it likewise.
    change_.Open();
    change_.txtPasswordOld.set_text("Current1");
    change_.cmdCancel.clicked();
    EXPECT_FALSE(change_.get_visible());
    change_.Open();
    change_.txtPassword.set_text("abcdef");
    PressCloseBox(change_);
    EXPECT_FALSE(change_.get_visible());
    EXPECT_TRUE(PasswordBoxesEmpty());
    EXPECT_TRUE(TakeBoxes().empty());
}

// ---- Kiosk configuration -------------------------------------------------------------------

std::vector<Gtk::CheckButton*> AllBoxes(frmReg& f) {
    // The ten boxes in the order the caption and state tests compare them; Check1 carries the
    // auto-start caption.
    return {&f.Hide_Desktop,       &f.Hide_StartButton,
            &f.Hide_Taskbar,       &f.Hide_SystemClock,
            &f.Disable_CtrlAltDel, &f.Hide_All_Disks,
            &f.Hide_Autorun,       &f.chk_vista_start_button,
            &f.chk_Enable_Monitor, &f.Check1};
}

// One flag for each box of AllBoxes, in the same order.
std::vector<bool> States(frmReg& f) {
    std::vector<bool> states;
    for (Gtk::CheckButton* box : AllBoxes(f)) {
        states.push_back(box->get_active());
    }
    return states;
}

TEST_F(AdminWindowsTest, ConfigurationCaptions) {
    EXPECT_EQ(reg_.get_title(), "Change the Configurations");
    std::vector<std::string> captions;
    for (Gtk::CheckButton* box : AllBoxes(reg_)) {
        captions.push_back(box->get_label());
    }
    EXPECT_EQ(captions,
              (std::vector<std::string>{
                  "Hide Desktop", "Hide Start Button", "Hide Taskbar", "Hide System Clock",
                  "Disable Ctrl+Alt+Del, Ctrl+Shift+Esc, Task Manager, Task Switching Keys, "
                  "Alt+Tab, Alt+Esc",
                  "Hide All Disk Drives", "Disallow All Autorun", "Hide Vista Start Button",
                  "Enable Monitoring", "Run Vaviv Izodure When PC start"}));
    EXPECT_EQ(reg_.LabelTexts(),
              (std::vector<std::string>{
                  "You can change Vaviv Izodure's Start up URL", "You can edit the favorite menu",
                  "Disk Drives Access",
                  "hide all your local, network, Floppy and USB drives from Windows Applications",
                  "Monitoring if the browser has been killed and reboot PC if the browser is "
                  "killed",
                  "Start to monitor in", "seconds after PC start", " Check Every", "seconds"}));
    EXPECT_EQ(reg_.Command3.get_label(), "Change it");
    EXPECT_EQ(reg_.Command2.get_label(), "Favorites Editor");
    EXPECT_TRUE(reg_.Command2.get_sensitive());
    EXPECT_EQ(reg_.Command5.get_label(), "Block or allow website");
    EXPECT_EQ(reg_.Command4.get_label(), "Apply");
    EXPECT_EQ(reg_.cmdClose.get_label(), "Close");
}

// With an empty hive, Open checks the desktop, taskbar, key-group and Vista boxes, fills in the
// delays as 30 and 90 and the start URL as the kiosk home address. It does so without storing
// anything.
TEST_F(AdminWindowsTest, FirstStartLoadLocksWhatTheDefaultsLock) {
    reg_.Open();
    ASSERT_TRUE(reg_.get_visible());
    EXPECT_FALSE(reg_.get_modal());
    EXPECT_EQ(States(reg_), (std::vector<bool>{true, false, true, false, true, false, false, true,
                                               false, false}));
    EXPECT_EQ(reg_.txt_check_seconds.get_text(), "30");
    EXPECT_EQ(reg_.txt_check_start_seconds.get_text(), "90");
    EXPECT_EQ(reg_.Text1.get_text(), KioskHomeUrl());
    // Each box that loading checked ran its click, in the order of the settings.
    EXPECT_EQ(LockdownCalls(), Concat({{"Desktop_Show_Hide(0)", "Taskbar_Show_Hide(0)"},
                                       kKeyGroupDisabled,
                                       {"Vista_Start_Show_Hide(0)"}}));
    EXPECT_TRUE(TakeBoxes().empty());
    // Loading stores nothing.
    EXPECT_FALSE(Settings().GetHive().KeyExists(kSettingsKey));
}

// Stored texts are shown as the lockdown reads them. Traced: HIDE_TASKBAR "yes" and
// HIDE_SYSTEMCLOCK " 1 " check their boxes like "1". HIDE_ALL_DISKS "2" leaves its box unchecked.
// A missing HIDE_STARTBUTTON_VISTA keeps the default, checked.
TEST_F(AdminWindowsTest, LoadTakesStoredTextsAndSkipsWhatIsNoBoxState) {
    CRegSettings& s = Settings();
    const struct {
        const char* name;
        const char* value;
    } stored[] = {
        {"HIDE_DESKTOP", "0"},           {"HIDE_STARTBUTTON", "1"},
        {"HIDE_TASKBAR", "yes"},         {"HIDE_SYSTEMCLOCK", " 1 "},
        {"DISABLE_CTRLALTDEL", "0"},     {"HIDE_ALL_DISKS", "2"},
        {"HIDE_AUTORUN", "1"},           {"Monitor_Restart", "1"},
        {"CheckProcessSeconds", " 45 "}, {"StartProcessSeconds", "120"},
    };
    for (const auto& v : stored) {
        ASSERT_TRUE(s.SaveRunSetting(kSettingsKey, v.name, v.value));
    }
    // A Run value naming another program still checks the auto-start box, the last true in the
    // expected states.
    ASSERT_TRUE(s.SaveRunSetting(kRunKey, kRunValueName, "/somewhere/else"));
    SaveDefaultUrl(" http://kiosk.example/ ");

    reg_.Open();
    // A box the lockdown reads shows what the lockdown does with the text: "yes" hides the
    // taskbar as "1" would. "2" is no box state for a box the lockdown does not read, and
    // leaves it as designed (unchecked). HIDE_STARTBUTTON_VISTA is not stored and takes its
    // default.
    EXPECT_EQ(States(reg_),
              (std::vector<bool>{false, true, true, true, false, false, true, true, true, true}));
    // Delay texts and the start URL keep their spaces as stored.
    EXPECT_EQ(reg_.txt_check_seconds.get_text(), " 45 ");
    EXPECT_EQ(reg_.txt_check_start_seconds.get_text(), "120");
    EXPECT_EQ(reg_.Text1.get_text(), " http://kiosk.example/ ");
    // Loading runs the click only of boxes it checks. Desktop and key group stay unchecked and
    // send nothing, and the disk, autorun and monitor boxes send nothing in any case.
    EXPECT_EQ(LockdownCalls(), (Calls{"StartButton_Show_Hide(0)", "Taskbar_Show_Hide(0)",
                                      "Clock_Show_Hide(0)", "Vista_Start_Show_Hide(0)"}));
    // Only the start delay that differs from the text shown warns.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kStartWarning});
}

// Each box is clicked twice, on then off. -1 shows a part and 0 hides it: the desktop box, checked
// at load, first sends Desktop_Show_Hide(-1), while the start-button box, unchecked at load, first
// sends StartButton_Show_Hide(0).
TEST_F(AdminWindowsTest, BoxClicksActAtOnceAndStoreNothing) {
    reg_.Open();
    LockdownCalls().clear();
    struct Click {
        Gtk::CheckButton frmReg::*box;
        Calls calls;
    };
    // The disk, autorun, monitor and auto-start boxes send no lockdown call at all; they only take
    // effect through Apply.
    const Click clicks[] = {
        {&frmReg::Hide_Desktop, {"Desktop_Show_Hide(-1)"}},
        {&frmReg::Hide_Desktop, {"Desktop_Show_Hide(0)"}},
        {&frmReg::Hide_StartButton, {"StartButton_Show_Hide(0)"}},
        {&frmReg::Hide_StartButton, {"StartButton_Show_Hide(-1)"}},
        {&frmReg::Hide_Taskbar, {"Taskbar_Show_Hide(-1)"}},
        {&frmReg::Hide_Taskbar, {"Taskbar_Show_Hide(0)"}},
        {&frmReg::Hide_SystemClock, {"Clock_Show_Hide(0)"}},
        {&frmReg::Hide_SystemClock, {"Clock_Show_Hide(-1)"}},
        {&frmReg::chk_vista_start_button, {"Vista_Start_Show_Hide(-1)"}},
        {&frmReg::chk_vista_start_button, {"Vista_Start_Show_Hide(0)"}},
        {&frmReg::Disable_CtrlAltDel, kKeyGroupEnabled},
        {&frmReg::Disable_CtrlAltDel, kKeyGroupDisabled},
        {&frmReg::Hide_All_Disks, {}},
        {&frmReg::Hide_Autorun, {}},
        {&frmReg::chk_Enable_Monitor, {}},
        {&frmReg::Check1, {}},
    };
    int step = 0;
    for (const Click& click : clicks) {
        SCOPED_TRACE(step++);
        (reg_.*click.box).clicked();
        EXPECT_EQ(LockdownCalls(), click.calls);
        LockdownCalls().clear();
    }
    // Neither key exists afterwards: no box click writes to the hive before Apply.
    EXPECT_FALSE(Settings().GetHive().KeyExists(kSettingsKey));
    EXPECT_FALSE(Settings().GetHive().KeyExists(kRunKey));
    EXPECT_TRUE(TakeBoxes().empty());
}

// Setting, inserting into and deleting from the start delay give one warning each, three in all;
// setting the check interval adds none.
TEST_F(AdminWindowsTest, EveryChangeOfTheStartDelayWarns) {
    reg_.Open();
    reg_.txt_check_start_seconds.set_text("1");
    int position = 1;
    reg_.txt_check_start_seconds.insert_text("2", 1, position);
    reg_.txt_check_start_seconds.delete_text(0, 1);
    reg_.txt_check_seconds.set_text("10");
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{kStartWarning, kStartWarning, kStartWarning}));
}

// Apply writes nineteen REG_SZ values in a fixed order. CheckProcessSeconds " 45 " is stored as
// 45, while StartProcessSeconds " 100 " keeps its spaces. The session, idle and hang values that
// this window has no box for are written too.
TEST_F(AdminWindowsTest, ApplyStoresEverySettingInOrderAndMirrorsAutoStart) {
    reg_.Open();
    reg_.Hide_Desktop.set_active(false);
    reg_.Hide_All_Disks.set_active(true);
    reg_.chk_Enable_Monitor.set_active(true);
    reg_.Check1.set_active(true);
    reg_.txt_check_seconds.set_text(" 45 ");
    reg_.txt_check_start_seconds.set_text(" 100 ");
    ASSERT_EQ(TakeBoxes(), std::vector<std::string>{kStartWarning});
    reg_.Command4.clicked();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kReboot});

    Hive& hive = Settings().GetHive();
    auto values = hive.EnumValues(kSettingsKey);
    ASSERT_TRUE(values);
    std::vector<std::string> written;
    for (const RegValue& v : *values) {
        EXPECT_EQ(v.type, REG_SZ) << v.name;
        written.push_back(v.name + "=" + Settings().GetRunSetting(kSettingsKey, v.name));
    }
    EXPECT_EQ(written,
              (std::vector<std::string>{
                  "HIDE_DESKTOP=0", "HIDE_STARTBUTTON=0", "HIDE_TASKBAR=1", "HIDE_SYSTEMCLOCK=0",
                  "DISABLE_CTRLALTDEL=1", "HIDE_ALL_DISKS=1", "HIDE_AUTORUN=0",
                  "HIDE_STARTBUTTON_VISTA=1", "Monitor_Restart=1", "CheckProcessSeconds=45",
                  "StartProcessSeconds= 100 ", "IDLE_RESET_SECONDS=0", "IDLE_WARNING_SECONDS=30",
                  "END_SESSION_BUTTON=0", "SESSION_CLEAR_WEBSITE_DATA=1", "SESSION_CLEAR_HISTORY=1",
                  "SESSION_CLEAR_DOWNLOADS=1", "SESSION_CLEAR_FIND_KEYWORDS=1",
                  "HANG_RECOVERY_SECONDS=10"}));

    // The drive policies are compared as raw REG_DWORD bytes; unchecking the box writes four zero
    // bytes instead of removing the value.
    auto policy = [&](const char* name) {
        return hive.QueryValue("Software\\Microsoft\\Windows\\CurrentVersion\\policies\\Explorer",
                               name);
    };
    ASSERT_TRUE(policy("NoDrives"));
    EXPECT_EQ(policy("NoDrives")->type, REG_DWORD);
    EXPECT_EQ(policy("NoDrives")->data, (Bytes{0xFF, 0xFF, 0xFF, 0x03}));
    ASSERT_TRUE(policy("NoDriveAutoRun"));
    EXPECT_EQ(policy("NoDriveAutoRun")->type, REG_DWORD);
    EXPECT_EQ(policy("NoDriveAutoRun")->data, (Bytes{0, 0, 0, 0}));

    // The Run value is the program path exactly, and the entry file holds the text
    // AutostartEntryText makes for it.
    EXPECT_EQ(Stored(kRunKey, kRunValueName), std::string(kProgram));
    ASSERT_TRUE(fs::is_regular_file(autostart_));
    {
        std::ifstream in(autostart_);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text, AutostartEntryText(kProgram));
    }

    // Unchecked: the Run value and the entry go, the drive policy is written as 0.
    reg_.Check1.set_active(false);
    reg_.Hide_All_Disks.set_active(false);
    reg_.Command4.clicked();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kReboot});
    EXPECT_FALSE(hive.QueryValue(kRunKey, kRunValueName));
    EXPECT_FALSE(fs::exists(autostart_));
    ASSERT_TRUE(policy("NoDrives"));
    EXPECT_EQ(policy("NoDrives")->data, (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Stored(kSettingsKey, "HIDE_ALL_DISKS"), "0");
}

// With the auto-start box left unchecked, Apply never creates the Run key, and the defaults are
// stored as shown, the desktop as 1.
TEST_F(AdminWindowsTest, ApplyWithoutAutoStartLeavesTheRunKeyAlone) {
    reg_.Open();
    reg_.Command4.clicked();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kReboot});
    EXPECT_FALSE(Settings().GetHive().KeyExists(kRunKey));
    EXPECT_FALSE(fs::exists(autostart_));
    EXPECT_EQ(Stored(kSettingsKey, "HIDE_DESKTOP"), "1");
}

// A value another tool stored as something other than "0" or "1" stays in force through
// "Apply": what the lockdown hides stays hidden, what it shows stays shown.
TEST_F(AdminWindowsTest, ApplyKeepsWhatTheLockdownPutsInForce) {
    // Traced: HIDE_STARTBUTTON "2", HIDE_SYSTEMCLOCK "yes" and HIDE_TASKBAR " 0" (leading space)
    // are all written back as "1", while an exact "0" stays "0".
    const struct {
        const char* name;
        const char* stored;
        const char* afterApply;
    } cases[] = {
        {"HIDE_STARTBUTTON", "2", "1"},
        {"HIDE_SYSTEMCLOCK", "yes", "1"},
        {"HIDE_TASKBAR", " 0", "1"},
        {"HIDE_DESKTOP", "0", "0"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Settings().SaveRunSetting(kSettingsKey, c.name, c.stored));
    }
    reg_.Open();
    reg_.Command4.clicked();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kReboot});
    for (const auto& c : cases) {
        EXPECT_EQ(Stored(kSettingsKey, c.name), c.afterApply) << c.name << "=" << c.stored;
    }
}

// blocker is a regular file, so the autostart folder would have to be made under a file and cannot
// be. With the hive also unwritable, Apply still shows only the reboot box and does not create the
// missing hive folder.
TEST_F(AdminWindowsTest, RefusedWritesStillEndWithTheRebootMessageOnly) {
    // Neither the hive nor the auto-start folder can be written.
    const fs::path blocker = dir_ / "blocker";
    { std::ofstream(blocker) << "x"; }
    frmReg reg(kProgram, (blocker / "vavivizodure.desktop").string());
    SetSettingsHiveFile(dir_ / "missing" / "hklm.sqlite");
    reg.Open();
    reg.Check1.set_active(true);
    reg.Command4.clicked();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{kReboot});
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    // This window is local and is hidden before it goes out of scope, so its lockdown calls happen
    // while the recorder is still installed.
    reg.hide();
}

// Closing by the close box, by hide() or by the Close button each drops whatever the boxes changed
// and applies the stored lockdown, which with an empty hive is kStoredDefaultsApplied.
TEST_F(AdminWindowsTest, ClosingPutsTheStoredLockdownBackAndReopeningLoadsAfresh) {
    reg_.Open();
    reg_.Hide_Taskbar.clicked();  // the taskbar shows at once
    EXPECT_EQ(LockdownCalls().back(), "Taskbar_Show_Hide(-1)");
    LockdownCalls().clear();

    PressCloseBox(reg_);
    EXPECT_FALSE(reg_.get_visible());
    EXPECT_EQ(LockdownCalls(), kStoredDefaultsApplied);
    LockdownCalls().clear();

    // Opened again, the window starts as designed and loads the stored settings again.
    reg_.Open();
    EXPECT_TRUE(reg_.Hide_Taskbar.get_active());
    EXPECT_EQ(LockdownCalls(), Concat({{"Desktop_Show_Hide(0)", "Taskbar_Show_Hide(0)"},
                                       kKeyGroupDisabled,
                                       {"Vista_Start_Show_Hide(0)"}}));
    LockdownCalls().clear();
    // Opening an open window only brings it forward.
    reg_.Open();
    EXPECT_TRUE(LockdownCalls().empty());

    // Hiding by code closes too.
    reg_.hide();
    EXPECT_EQ(LockdownCalls(), kStoredDefaultsApplied);
    EXPECT_TRUE(TakeBoxes().empty());

    // And the window's own Close button, for a session without a window manager's close box.
    reg_.Open();
    reg_.Hide_Taskbar.clicked();
    LockdownCalls().clear();
    reg_.cmdClose.clicked();
    EXPECT_FALSE(reg_.get_visible());
    EXPECT_EQ(LockdownCalls(), kStoredDefaultsApplied);
}

// Destroying the window while it is open sends no lockdown call, unlike hiding it.
TEST_F(AdminWindowsTest, EndOfTheProgramLeavesTheShellAlone) {
    auto reg = std::make_unique<frmReg>(kProgram, autostart_);
    reg->Open();
    LockdownCalls().clear();
    reg.reset();
    Pump();
    EXPECT_TRUE(LockdownCalls().empty());
}

// The start URL is stored with its spaces, as typed; a text of only spaces is ignored and keeps
// the earlier URL.
TEST_F(AdminWindowsTest, StartUrlIsStoredAsTyped) {
    reg_.Open();
    reg_.Text1.set_text("  http://kiosk.example/start  ");
    reg_.Command3.clicked();
    EXPECT_EQ(GetDefaultUrl(), "  http://kiosk.example/start  ");
    reg_.Text1.set_text("   ");
    reg_.Command3.clicked();
    EXPECT_EQ(GetDefaultUrl(), "  http://kiosk.example/start  ");
    EXPECT_TRUE(TakeBoxes().empty());
}

// With no editor registered, Command5 does nothing. With one, it shows the editor transient for
// reg_ and returns only once the editor is hidden; the idle callback records what it saw and hides
// it, so clicked() can return.
TEST_F(AdminWindowsTest, BlockListEditorOpensModallyAboveTheWindow) {
    reg_.Open();
    reg_.Command5.clicked();  // no editor loaded: nothing happens

    test::TempDir data;
    // The data paths are switched to a temporary folder for the editor's files and restored at the
    // end.
    const DataPaths saved = Paths();
    SetPaths(MakeDataPaths(data.Path()));
    frmBlockOptions editor;
    AppForms().blockOptions = &editor;
    bool seen = false;
    Glib::signal_idle().connect_once([&] {
        seen = editor.get_visible() && editor.get_transient_for() == &reg_;
        editor.hide();
    });
    reg_.Command5.clicked();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(editor.get_visible());
    AppForms().blockOptions = nullptr;
    SetPaths(saved);
}

}  // namespace
}  // namespace vz
