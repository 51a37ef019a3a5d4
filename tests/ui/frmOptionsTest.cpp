/*
 * Tests the options dialog against an options file in a temporary folder and against the
 * process-wide Options() globals. Each test builds a fresh frmOptions through Load, which points
 * it at that file and runs Form_Load. The test then drives buttons, the page list, key events and
 * the queued message-box and folder-picker answers, and checks widgets, model, file text and
 * globals. SetUp plants odd values in the globals so a load that recomputes nothing is caught.
 * TearDown destroys the form and runs pending main-loop work before resetting the seams and
 * globals, so no state reaches the next test.
 */
#include "options/frmOptions.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <memory>

#include "TempDir.h"
#include "core/TextFiles.h"
#include "core/modMain.h"
#include "options/OptionGlobals.h"
#include "winctl/FolderPicker.h"
#include "winctl/MessageBox.h"

namespace vz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// iteration(false) never blocks and returns false once nothing was dispatched, so the loop runs
// every ready source and then stops.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

class frmOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears queued answers and recorded message boxes and pickers so counts in a test start
        // at zero.
        winctl::ResetDialogSeams();
        // Something the dialog must overwrite, so that a load that computes nothing shows.
        Options() = OptionGlobals{};
        Options().uiFlags = 0xDEAD;
        Options().downloadFlags = 0xBEEF;
        Options().contextMenuMode = 7;
    }
    void TearDown() override {
        // The form is destroyed before pumping so any main-loop work it leaves behind runs now,
        // not in the next test.
        form_.reset();
        Pump();
        winctl::ResetDialogSeams();
        Options() = OptionGlobals{};
    }

    // Replaces any earlier form. The temporary folder is also passed as the base that the default
    // download folder is derived from. The form stays hidden until a test shows it.
    frmOptions& Load() {
        form_ = std::make_unique<frmOptions>(optionsPath_, dir_.Path().string());
        form_->Form_Load();
        Pump();
        return *form_;
    }
    std::string FileText() const { return ReadTextFile(optionsPath_); }
    Gtk::CheckButton& Check(const std::string& name, int index) {
        // Controls are looked up by array name and index. Single controls use index -1.
        auto* check = dynamic_cast<Gtk::CheckButton*>(form_->ControlWidget(name, index));
        EXPECT_NE(check, nullptr) << name << "(" << index << ")";
        return *check;
    }
    Gtk::RadioButton& Option(const std::string& name, int index) {
        auto* option = dynamic_cast<Gtk::RadioButton*>(form_->ControlWidget(name, index));
        EXPECT_NE(option, nullptr) << name << "(" << index << ")";
        return *option;
    }
    // Only fills the entry. The add happens on cmdFileType(0) or Enter.
    void TypeExtension(const std::string& text) {
        form_->comboGlobalExtList().get_entry()->set_text(text);
    }
    // Sends a key press to the dialog as the keyboard would.
    void PressKey(guint keyval) {
        // gdk_event_free releases the event's window reference, so the g_object_ref below keeps
        // the window's count balanced.
        std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gdk_event_new(GDK_KEY_PRESS),
                                                                   &gdk_event_free);
        event->key.window = GDK_WINDOW(g_object_ref(form_->get_window()->gobj()));
        event->key.keyval = keyval;
        event->key.send_event = TRUE;
        // GTK's key handling reads the event's device, so the default seat's keyboard is attached.
        gdk_event_set_device(
            event.get(),
            gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        form_->event(event.get());
        Pump();
    }

    test::TempDir dir_;
    // The file does not exist until a Load creates it.
    std::string optionsPath_ = (dir_ / "wbInitoptions.txt").string();
    std::unique_ptr<frmOptions> form_;
};

TEST_F(frmOptionsTest, LoadWithoutAFileCreatesItFromTheDefaults) {
    frmOptions& form = Load();

    // The written file lacks the final line break that SaveOptionsText ends with, so one is added
    // before comparing.
    EXPECT_EQ(FileText() + "\r\n", SaveOptionsText(OptionsModel::Defaults()));
    // These values replace the ones planted in SetUp, which proves the load recomputed the globals
    // from the defaults.
    EXPECT_EQ(Options().uiFlags, 0x40084u);
    EXPECT_EQ(Options().downloadFlags, 0x70u);
    EXPECT_EQ(Options().contextMenuMode, 0);
    EXPECT_TRUE(Options().silent);
    EXPECT_TRUE(Options().htmlMessages);
    EXPECT_TRUE(Options().navigationErrors);
    EXPECT_EQ(form.VisiblePanel(), 0);
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(form.get_title(), "Options");

    // The default folder fills the box and its tip but waits for the next save.
    const std::string folder = DefaultDownloadFolder(dir_.Path().string());
    EXPECT_EQ(form.txtDownloadDir().get_text(), folder);
    EXPECT_EQ(form.txtDownloadDir().get_tooltip_text(), folder);
    EXPECT_EQ(form.Model().Text("txtDownloadDir"), folder);
    // The field stays empty in the file until a later save.
    EXPECT_THAT(FileText(), HasSubstr("Text|txtDownloadDir||-1|True"));
    EXPECT_TRUE(winctl::ShownMessageBoxes().empty());
}

TEST_F(frmOptionsTest, LoadReadsTheFileIntoTheControls) {
    // Each line holds a kind, a control name, a value and an index, then a final enabled flag. The
    // List kind puts -1 first and then the items joined with colons. chkUICtl index 5 has value 2
    // and False as its last field.
    WriteTextFile(optionsPath_,
                  "Check|chkUICtl|0|4|True\r\n"
                  "Check|chkUICtl|2|5|False\r\n"
                  "Option|optCtxMnuAction|True|2|True\r\n"
                  "Option|optAccelKeys|False|0|True\r\n"
                  "Text|txtDownloadDir|/srv/dl|-1|True\r\n"
                  "List|lisFileTypess|-1|.exe:.zip|True\r\n",
                  false, false);
    frmOptions& form = Load();

    EXPECT_FALSE(Check("chkUICtl", 4).get_active());
    EXPECT_TRUE(Check("chkUICtl", 5).get_inconsistent());
    EXPECT_FALSE(Check("chkUICtl", 5).get_sensitive());
    EXPECT_TRUE(Option("optCtxMnuAction", 2).get_active());
    EXPECT_FALSE(Option("optCtxMnuAction", 0).get_active());
    // A group the file left without a selection shows none.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Option("optAccelKeys", i).get_active()) << i;
    }
    EXPECT_EQ(form.txtDownloadDir().get_text(), "/srv/dl");
    EXPECT_EQ(form.lisFileTypess().get_children().size(), 2u);
    EXPECT_EQ(Options().uiFlags, 0x40004u | 0x8u);  // grey "Flat Scrollbars" adds nothing
    EXPECT_EQ(Options().contextMenuMode, 2);

    // What the widgets show is what the model holds.
    const OptionsModel before = form.Model();
    // Reading the widgets back must reproduce the loaded model exactly.
    form.WidgetsToModel();
    EXPECT_EQ(SaveOptionsText(form.Model()), SaveOptionsText(before));
}

TEST_F(frmOptionsTest, OkSavesAndRecomputesTheGlobals) {
    frmOptions& form = Load();
    form.show();
    Pump();

    Check("chkUICtl", 4).set_active(false);  // "Display Scrollbars"
    Option("optCtxMnuAction", 1).set_active(true);
    // cmdResult(0) is OK: it hides the form, sets tag "0", recomputes the globals and writes the
    // file.
    form.cmdResult(0).clicked();
    Pump();

    EXPECT_EQ(form.ResultTag(), "0");
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(Options().uiFlags, 0x4008Cu);
    EXPECT_EQ(Options().contextMenuMode, 1);
    const std::string text = FileText();
    // The leading line break anchors the match to a whole line.
    EXPECT_THAT(text, HasSubstr("\r\nCheck|chkUICtl|0|4|True\r\n"));
    // An option group is saved one line per button, so choosing button 1 writes button 0 as False
    // and button 1 as True.
    EXPECT_THAT(text, HasSubstr("Option|optCtxMnuAction|False|0|True\r\n"
                                "Option|optCtxMnuAction|True|1|True\r\n"));
    // OK saves the default folder the load put in the box.
    EXPECT_THAT(text, HasSubstr("Text|txtDownloadDir|" + form.txtDownloadDir().get_text() + "|"));
}

TEST_F(frmOptionsTest, CancelKeepsTheGlobalsButTheChangeIsSavedLater) {
    frmOptions& form = Load();
    form.show();
    Pump();

    Check("chkUICtl", 4).set_active(false);
    // cmdResult(1) is Cancel: it hides the form with tag "1" and leaves both globals and file as
    // they were.
    form.cmdResult(1).clicked();
    Pump();
    EXPECT_EQ(form.ResultTag(), "1");
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(Options().uiFlags, 0x40084u);
    EXPECT_THAT(FileText(), HasSubstr("Check|chkUICtl|1|4|True"));

    // The change stays in the hidden dialog and goes out with the next save.
    EXPECT_FALSE(Check("chkUICtl", 4).get_active());
    // Adding an extension saves the whole model, so the unchecked box goes to the file too. The
    // globals are still not recomputed.
    TypeExtension(".log");
    form.cmdFileType(0).clicked();
    EXPECT_THAT(FileText(), HasSubstr("Check|chkUICtl|0|4|True"));
    EXPECT_EQ(Options().uiFlags, 0x40084u);
}

TEST_F(frmOptionsTest, AddLowerCasesAndRefusesDuplicates) {
    frmOptions& form = Load();
    const std::size_t offered = form.Model().Find("comboGlobalExtList", -1)->items.size();

    TypeExtension(".TXT");
    // The second click adds the same lowercased ".txt" again and must be refused, like the Enter
    // and the two empty adds below.
    form.cmdFileType(0).clicked();
    form.cmdFileType(0).clicked();
    TypeExtension(".txt");
    form.comboGlobalExtList().get_entry()->activate();  // Enter in the box adds too
    TypeExtension("");
    form.cmdFileType(0).clicked();
    form.comboGlobalExtList_KeyPress(GDK_KEY_Return);

    EXPECT_THAT(form.Model().Find("lisFileTypess", -1)->items, ElementsAre(".txt"));
    EXPECT_EQ(form.lisFileTypess().get_children().size(), 1u);
    // A new extension also joins the offered list, once, and is saved at its end after ".zip".
    EXPECT_EQ(form.Model().Find("comboGlobalExtList", -1)->items.size(), offered + 1);
    EXPECT_THAT(FileText(), HasSubstr("List|lisFileTypess|-1|.txt|True"));
    EXPECT_THAT(FileText(), HasSubstr(":.zip:.txt|True"));

    // Picking an offered entry adds it to the list but does not save.
    const std::string saved = FileText();
    // Index 1 of the offered list is ".exe", per the comment.
    form.comboGlobalExtList().set_active(1);  // ".exe"
    Pump();
    EXPECT_THAT(form.Model().Find("lisFileTypess", -1)->items, ElementsAre(".txt", ".exe"));
    EXPECT_EQ(form.lisFileTypess().get_children().size(), 2u);
    EXPECT_EQ(FileText(), saved);
}

TEST_F(frmOptionsTest, RemoveNeedsASelectedEntry) {
    frmOptions& form = Load();

    // An empty list: nothing to remove and nothing to say. A queued answer keeps a box
    // that would wrongly appear from blocking the test.
    winctl::QueueMessageBoxAnswer(mb::kIdOk);
    // With the list empty the click neither removes nor warns, so no box is recorded.
    form.cmdFileType(1).clicked();
    EXPECT_TRUE(winctl::ShownMessageBoxes().empty());

    for (const char* ext : {".aaa", ".bbb", ".ccc"}) {
        TypeExtension(ext);
        form.cmdFileType(0).clicked();
    }
    // Index -1 means no entry is selected. Remove then warns once and keeps all three entries.
    form.SetFileTypesListIndex(-1);
    form.cmdFileType(1).clicked();
    ASSERT_EQ(winctl::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].text, "Please select a item from the list first.");
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].flags, mb::kIconExclamation);
    EXPECT_EQ(winctl::ShownMessageBoxes()[0].title, "");
    EXPECT_EQ(form.Model().Find("lisFileTypess", -1)->items.size(), 3u);

    form.SetFileTypesListIndex(1);
    // Removing the middle entry clears the selection and saves the shorter list.
    form.cmdFileType(1).clicked();
    EXPECT_THAT(form.Model().Find("lisFileTypess", -1)->items, ElementsAre(".aaa", ".ccc"));
    EXPECT_EQ(form.lisFileTypess().get_children().size(), 2u);
    EXPECT_EQ(form.FileTypesListIndex(), -1);
    EXPECT_THAT(FileText(), HasSubstr("List|lisFileTypess|-1|.aaa:.ccc|True"));
    EXPECT_EQ(winctl::ShownMessageBoxes().size(), 1u);
}

TEST_F(frmOptionsTest, APickedFolderIsSavedAtOnce) {
    frmOptions& form = Load();
    const std::string before = FileText();

    // A nullopt answer is a cancelled picker: the box keeps the default folder and nothing is
    // written.
    winctl::QueueFolderPickerAnswer(std::nullopt);
    form.cmdSetDownloadDir().clicked();
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(form.txtDownloadDir().get_text(), DefaultDownloadFolder(dir_.Path().string()));

    winctl::QueueFolderPickerAnswer("/srv/kiosk/downloads");
    form.cmdSetDownloadDir().clicked();
    // Both clicks showed the picker with the same prompt, including the one that was cancelled.
    EXPECT_THAT(winctl::ShownFolderPickers(),
                ElementsAre("Browser for download directory:", "Browser for download directory:"));
    EXPECT_EQ(form.txtDownloadDir().get_text(), "/srv/kiosk/downloads");
    EXPECT_EQ(form.txtDownloadDir().get_tooltip_text(), "/srv/kiosk/downloads");
    EXPECT_THAT(FileText(), HasSubstr("Text|txtDownloadDir|/srv/kiosk/downloads|-1|True"));
    EXPECT_EQ(form.cmdSetDownloadDir().get_tooltip_text(), "Set download directory");
}

TEST_F(frmOptionsTest, PickingAPageBringsItsPanelToTheFront) {
    frmOptions& form = Load();
    const char* headings[5] = {"CONTEXT MENU", "UI CONTROL", "BROWSER DOWNLOAD CONTROL",
                               "ACCELERATOR KEYS", "FILE DOWNLOAD"};
    // The order jumps around so every pick changes the visible panel.
    for (int i : {3, 1, 4, 0, 2}) {
        form.lisOptionsList().select_row(*form.lisOptionsList().get_row_at_index(i));
        EXPECT_EQ(form.VisiblePanel(), i);
        // The panels live in a stack two levels above any chkUICtl box. The first child of the
        // visible panel is its heading label.
        auto* panel = dynamic_cast<Gtk::Box*>(
            dynamic_cast<Gtk::Stack*>(Check("chkUICtl", 0).get_parent()->get_parent())
                ->get_visible_child());
        ASSERT_NE(panel, nullptr);
        auto* heading = dynamic_cast<Gtk::Label*>(panel->get_children().front());
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(std::string(heading->get_text()), headings[i]);
    }
    form.lisOptionsList().unselect_all();
    // A click with index -1 keeps the last panel, which is 2 after the loop.
    form.lisOptionsList_Click(-1);
    EXPECT_EQ(form.VisiblePanel(), 2);
    // A click by index also moves the list selection to that row.
    form.lisOptionsList_Click(4);
    EXPECT_EQ(form.VisiblePanel(), 4);
    EXPECT_EQ(form.lisOptionsList().get_selected_row()->get_index(), 4);
}

TEST_F(frmOptionsTest, ControlsCarryTheirCaptions) {
    Load();
    const struct {
        const char* name;
        int index;
        const char* caption;
    } cases[] = {
        {"chkUICtl", 0, "Browse Silent"},
        {"chkUICtl", 7, "Display Navigation Errors"},
        {"chkDLCtl", 8, "No Download Behavoirs"},
        {"chkDLCtl", 9, "No UI During Download"},
        {"optCtxMnuAction", 2, "Only Display Context Menus For:"},
        {"chkCtxMnu", 2, "Controls (Edit,...)"},
        {"optAccelKeys", 0, "Block All Accelerator Keys"},
        {"chkAccelKeys", 13, "Alt + VK_RIGHT"},
        {"chkPromptDlComplete", -1, "Notify me when download is complete"},
        {"optDownloadFileName", 1, "Ask for file name before saving"},
        {"chkAllowFileDownload", -1, "Do not allow file download"},
        {"chkDisallowedExts", -1, "Do not download files with listed extensions"},
    };
    for (const auto& c : cases) {
        // Each case is a button whose label is its caption. Index -1 marks a single control.
        auto* button = dynamic_cast<Gtk::Button*>(form_->ControlWidget(c.name, c.index));
        ASSERT_NE(button, nullptr) << c.name << "(" << c.index << ")";
        EXPECT_EQ(std::string(button->get_label()), c.caption);
    }
    EXPECT_EQ(std::string(form_->cmdResult(0).get_label()), "OK");
    EXPECT_EQ(std::string(form_->cmdResult(1).get_label()), "Cancel");
    EXPECT_EQ(std::string(form_->cmdFileType(0).get_label()), "Add");
    EXPECT_EQ(std::string(form_->cmdFileType(1).get_label()), "Remove");
    EXPECT_EQ(std::string(form_->cmdSetDownloadDir().get_label()), "...");
}

TEST_F(frmOptionsTest, OnlyOkAndCancelLeaveTheDialog) {
    frmOptions& form = Load();
    EXPECT_FALSE(form.get_deletable());
    EXPECT_FALSE(form.get_resizable());
    EXPECT_TRUE(form.get_modal());
    form.show();
    Pump();

    // The form is not deletable, so a close request leaves it showing.
    form.close();  // what the window manager's close does
    Pump();
    EXPECT_TRUE(form.get_visible());

    // Escape acts as Cancel and gives tag "1".
    PressKey(GDK_KEY_Escape);
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(form.ResultTag(), "1");

    // Enter on a check box is OK; the box keeps its state.
    form.show();
    Pump();
    Check("chkUICtl", 4).set_active(false);
    Check("chkUICtl", 4).grab_focus();
    // Enter acts as OK, so the box that was just unchecked goes into the recomputed globals.
    PressKey(GDK_KEY_Return);
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(form.ResultTag(), "0");
    EXPECT_EQ(Options().uiFlags, 0x4008Cu);

    // Enter in the extension box adds the extension and keeps the dialog up.
    form.show();
    Pump();
    // Panel 4 holds the extension box.
    form.lisOptionsList_Click(4);
    TypeExtension(".Dat");
    form.comboGlobalExtList().get_entry()->grab_focus();
    // Enter here only adds the extension: the dialog stays up, and the extension is stored and
    // saved lowercased.
    PressKey(GDK_KEY_Return);
    EXPECT_TRUE(form.get_visible());
    EXPECT_THAT(form.Model().Find("lisFileTypess", -1)->items, ElementsAre(".dat"));
    EXPECT_THAT(FileText(), Not(HasSubstr("|.Dat")));
}

TEST_F(frmOptionsTest, ShowModalReturnsWhenOkOrCancelHidesTheDialog) {
    frmOptions& form = Load();
    Gtk::Window owner;
    for (int button : {0, 1}) {
        // ShowModal blocks, so a timer clicks the button 50 ms later, and only if the form is
        // still visible.
        Glib::signal_timeout().connect_once(
            [&form, button] {
                if (form.get_visible()) {
                    form.cmdResult(button).clicked();
                }
            },
            50);
        // ShowModal returns the index of the button that closed the form and makes the owner its
        // transient parent.
        EXPECT_EQ(form.ShowModal(&owner), button);
        EXPECT_EQ(form.ResultTag(), std::to_string(button));
        EXPECT_FALSE(form.get_visible());
        EXPECT_EQ(form.get_transient_for(), &owner);
    }
}

}  // namespace
}  // namespace vz
