/*
 * Tests the options file. It is a list of form controls saved one per line as
 * Kind|name|value|index|enabled, with CR LF ends, read back over an existing model and turned into
 * flag words by FillGlobalFlags. OptionsModel::Defaults gives the starting controls. Find,
 * SetOption and SelectedOption reach controls by name and index, with -1 meaning a single control.
 * Reading is forgiving: a bad line or field is passed over and the rest still applies. The last
 * tests cover the default download folder and adding file-type extensions.
 */
#include "options/OptionsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The files are written with CR LF; the expected texts below are written with plain line
// ends for reading and turned into CR LF here.
std::string Crlf(std::string_view text) {
    // Each '\n' becomes "\r\n"; every other character is copied as it stands.
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Expected result of saving the defaults, in control order. Index -1 marks a single control. On
// List and Combo lines the index comes third and the items fourth, joined by ':'.
const char kDefaultFile[] = R"(Option|optCtxMnuAction|True|0|True
Option|optCtxMnuAction|False|1|True
Option|optCtxMnuAction|False|2|True
Check|chkCtxMnu|1|0|True
Check|chkCtxMnu|1|1|True
Check|chkCtxMnu|1|2|True
Check|chkCtxMnu|1|3|True
Check|chkCtxMnu|1|4|True
Check|chkCtxMnu|0|5|True
Check|chkCtxMnu|0|6|True
Check|chkUICtl|1|0|True
Check|chkUICtl|1|1|True
Check|chkUICtl|1|2|True
Check|chkUICtl|1|3|True
Check|chkUICtl|1|4|True
Check|chkUICtl|1|5|True
Check|chkUICtl|1|6|True
Check|chkUICtl|1|7|True
Check|chkDLCtl|1|0|True
Check|chkDLCtl|1|1|True
Check|chkDLCtl|1|2|True
Check|chkDLCtl|0|3|True
Check|chkDLCtl|0|4|True
Check|chkDLCtl|0|5|True
Check|chkDLCtl|0|6|True
Check|chkDLCtl|0|7|True
Check|chkDLCtl|0|8|True
Check|chkDLCtl|0|9|True
Option|optAccelKeys|True|0|True
Option|optAccelKeys|False|1|True
Option|optAccelKeys|False|2|True
Check|chkAccelKeys|1|0|True
Check|chkAccelKeys|1|1|True
Check|chkAccelKeys|0|2|True
Check|chkAccelKeys|1|3|True
Check|chkAccelKeys|0|4|True
Check|chkAccelKeys|0|5|True
Check|chkAccelKeys|0|6|True
Check|chkAccelKeys|0|7|True
Check|chkAccelKeys|0|8|True
Check|chkAccelKeys|1|9|True
Check|chkAccelKeys|1|10|True
Check|chkAccelKeys|1|11|True
Check|chkAccelKeys|1|12|True
Check|chkAccelKeys|1|13|True
Check|chkPromptDlComplete|0|-1|True
Text|txtDownloadDir||-1|True
Option|optDownloadFileName|True|0|True
Option|optDownloadFileName|False|1|True
Check|chkAllowFileDownload|0|-1|True
Check|chkDisallowedExts|0|-1|True
List|lisFileTypess|-1||True
Combo|comboGlobalExtList|-1|.arj:.exe:.ice:.m1v:.m3u:.mid:.midi:.mov:.mp2:.mp2v:.mp3:.mpa:.mpe:.mpeg:.mpg:.pdf:.rar:.rmi:.sfv:.snd:.wax:.wm:.wma:.wmd:.wmp:.wmv:.wmv:.wmx:.wvx:.xlf:.zip|True
)";

// Compares field by field in order, so a change in control order also fails. SCOPED_TRACE names
// the control in each failure.
void ExpectSameControls(const OptionsModel& actual, const OptionsModel& expected) {
    ASSERT_EQ(actual.Controls().size(), expected.Controls().size());
    for (std::size_t i = 0; i < expected.Controls().size(); ++i) {
        const OptionControl& a = actual.Controls()[i];
        const OptionControl& e = expected.Controls()[i];
        SCOPED_TRACE(e.name + "(" + std::to_string(e.index) + ")");
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.name, e.name);
        EXPECT_EQ(a.index, e.index);
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ(a.value, e.value);
        EXPECT_EQ(a.selected, e.selected);
        EXPECT_EQ(a.items, e.items);
        EXPECT_EQ(a.enabled, e.enabled);
    }
}

// Index -1 addresses the single control of that name; the reference lets tests replace the items
// in place.
std::vector<std::string>& Items(OptionsModel& m, const char* name) {
    return m.Find(name, -1)->items;
}

TEST(OptionsFileTest, DefaultsGiveTheDefaultFile) {
    EXPECT_EQ(SaveOptionsText(OptionsModel::Defaults()), Crlf(kDefaultFile));
}

TEST(OptionsFileTest, DefaultsGiveTheDefaultGlobals) {
    const OptionGlobals g = FillGlobalFlags(OptionsModel::Defaults());
    // These base values are what the one-box-at-a-time table below starts from.
    EXPECT_EQ(g.uiFlags, 0x40084u);
    EXPECT_EQ(g.downloadFlags, 0x70u);
    EXPECT_EQ(g.contextMenuMode, 0);
    EXPECT_TRUE(g.silent);
    EXPECT_TRUE(g.htmlMessages);
    EXPECT_TRUE(g.navigationErrors);
}

TEST(OptionsFileTest, ChangedValuesOfEveryKindSurviveSaveAndRead) {
    OptionsModel changed = OptionsModel::Defaults();
    // A text with a space and a non-ASCII letter is saved unchanged.
    changed.Find("txtDownloadDir", -1)->text = "/srv/kiosk downloads/Café";
    // Value 2 is the third check-box state; it saves as "2", and the cleared enabled flag saves as
    // "False".
    changed.Find("chkUICtl", 3)->value = 2;
    changed.Find("chkUICtl", 3)->enabled = false;
    changed.Find("chkDLCtl", 0)->value = 0;
    changed.Find("chkDLCtl", 9)->value = 1;
    changed.Find("chkAllowFileDownload", -1)->value = 1;
    // SetOption also clears the group's earlier selection, so only button 2 saves as True.
    changed.SetOption("optCtxMnuAction", 2, true);
    changed.SetOption("optAccelKeys", 1, true);
    changed.SetOption("optDownloadFileName", 1, true);
    Items(changed, "lisFileTypess") = {".exe", ".zip", ".new"};
    Items(changed, "comboGlobalExtList") = {".one", ".two"};
    changed.Find("comboGlobalExtList", -1)->enabled = false;

    const std::string text = SaveOptionsText(changed);
    EXPECT_THAT(text, HasSubstr("\r\nCheck|chkUICtl|2|3|False\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nText|txtDownloadDir|/srv/kiosk downloads/Café|-1|True\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nOption|optCtxMnuAction|True|2|True\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nList|lisFileTypess|-1|.exe:.zip:.new|True\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nCombo|comboGlobalExtList|-1|.one:.two|False\r\n"));

    OptionsModel read = OptionsModel::Defaults();
    // Reading into fresh defaults must rebuild every changed field, showing that save and read
    // undo each other for these kinds.
    ReadOptionsText(read, text);
    ExpectSameControls(read, changed);
}

TEST(OptionsFileTest, EachCheckBoxAddsItsFlag) {
    // Each row changes one box from the defaults. chkUICtl(2)=0 adds 0x1 (0x40084 to 0x40085),
    // chkUICtl(3) at 0 or 2 drops 0x4, chkUICtl(4)=0 adds 0x8 and chkUICtl(5)=0 drops 0x80. On the
    // download side, chkDLCtl(0..2)=0 drop 0x10, 0x40 and 0x20 from 0x70, and chkDLCtl(3..9)=1 add
    // 0x80, 0x100, 0x200, 0x400, 0x1000, 0x8000 and 0x40000000. Some boxes act only at value 0 or
    // 1, others at anything not 1.
    struct Case {
        const char* name;
        int index;
        int value;
        std::uint32_t uiFlags;
        std::uint32_t downloadFlags;
        bool silent;
        bool htmlMessages;
        bool navigationErrors;
    } cases[] = {
        // Against the defaults (0x40084, 0x70, silent, both messages), one box at a time.
        {"chkUICtl", 0, 0, 0x40084, 0x70, false, true, true},
        {"chkUICtl", 0, 2, 0x40084, 0x70, true, true, true},
        {"chkUICtl", 1, 0, 0x40084, 0x70, true, true, true},
        {"chkUICtl", 2, 0, 0x40085, 0x70, true, true, true},
        {"chkUICtl", 2, 2, 0x40084, 0x70, true, true, true},
        {"chkUICtl", 3, 0, 0x40080, 0x70, true, true, true},
        {"chkUICtl", 3, 2, 0x40080, 0x70, true, true, true},
        {"chkUICtl", 4, 0, 0x4008C, 0x70, true, true, true},
        {"chkUICtl", 5, 0, 0x40004, 0x70, true, true, true},
        {"chkUICtl", 6, 0, 0x40084, 0x70, true, false, true},
        {"chkUICtl", 6, 2, 0x40084, 0x70, true, false, true},
        {"chkUICtl", 7, 0, 0x40084, 0x70, true, true, false},
        {"chkDLCtl", 0, 0, 0x40084, 0x60, true, true, true},
        {"chkDLCtl", 1, 0, 0x40084, 0x30, true, true, true},
        {"chkDLCtl", 2, 0, 0x40084, 0x50, true, true, true},
        {"chkDLCtl", 2, 2, 0x40084, 0x50, true, true, true},
        {"chkDLCtl", 3, 1, 0x40084, 0xF0, true, true, true},
        {"chkDLCtl", 4, 1, 0x40084, 0x170, true, true, true},
        {"chkDLCtl", 5, 1, 0x40084, 0x270, true, true, true},
        {"chkDLCtl", 6, 1, 0x40084, 0x470, true, true, true},
        {"chkDLCtl", 7, 1, 0x40084, 0x1070, true, true, true},
        {"chkDLCtl", 8, 1, 0x40084, 0x8070, true, true, true},
        {"chkDLCtl", 9, 1, 0x40084, 0x40000070, true, true, true},
        {"chkDLCtl", 9, 2, 0x40084, 0x70, true, true, true},
        // Boxes that only the key, menu and download handlers read change no global.
        {"chkCtxMnu", 0, 0, 0x40084, 0x70, true, true, true},
        {"chkAccelKeys", 2, 1, 0x40084, 0x70, true, true, true},
        {"chkAllowFileDownload", -1, 1, 0x40084, 0x70, true, true, true},
    };
    // Each case starts from fresh defaults, so one row cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.index) +
                     ") = " + std::to_string(c.value));
        OptionsModel m = OptionsModel::Defaults();
        m.Find(c.name, c.index)->value = c.value;
        const OptionGlobals g = FillGlobalFlags(m);
        EXPECT_EQ(g.uiFlags, c.uiFlags);
        EXPECT_EQ(g.downloadFlags, c.downloadFlags);
        EXPECT_EQ(g.silent, c.silent);
        EXPECT_EQ(g.htmlMessages, c.htmlMessages);
        EXPECT_EQ(g.navigationErrors, c.navigationErrors);
        EXPECT_EQ(g.contextMenuMode, 0);
    }
}

// Worked sum for the UI word: 0x40084 + 0x1 + 0x8 = 0x4008D, with boxes 3 and 5 at 1 keeping 0x4
// and 0x80. For downloads: 0x70 + 0x80 + 0x100 + 0x200 + 0x400 + 0x1000 + 0x8000 + 0x40000000 =
// 0x400097F0.
TEST(OptionsFileTest, EveryFlagAtOnce) {
    OptionsModel m = OptionsModel::Defaults();
    for (OptionControl& c : m.Controls()) {
        if (c.name == "chkUICtl") {
            c.value = (c.index == 3 || c.index == 5) ? 1 : 0;
        } else if (c.name == "chkDLCtl") {
            c.value = 1;
        }
    }
    const OptionGlobals g = FillGlobalFlags(m);
    EXPECT_EQ(g.uiFlags, 0x4008Du);
    EXPECT_EQ(g.downloadFlags, 0x400097F0u);
    EXPECT_FALSE(g.silent);
    EXPECT_FALSE(g.htmlMessages);
    EXPECT_FALSE(g.navigationErrors);
}

// The mode is the index of the selected optCtxMnuAction button, and 0 when none is selected.
TEST(OptionsFileTest, ContextMenuModeFollowsTheSelectedOption) {
    const struct {
        int selected;  // -1: the selected one is cleared, none is left
        long mode;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 0}};
    for (const auto& c : cases) {
        OptionsModel m = OptionsModel::Defaults();
        if (c.selected >= 0) {
            m.SetOption("optCtxMnuAction", c.selected, true);
        } else {
            m.SetOption("optCtxMnuAction", 0, false);
        }
        EXPECT_EQ(FillGlobalFlags(m).contextMenuMode, c.mode) << c.selected;
    }
    // Another group's buttons do not count.
    OptionsModel m = OptionsModel::Defaults();
    // Selecting a button in another group leaves the mode at 0.
    m.SetOption("optAccelKeys", 2, true);
    EXPECT_EQ(FillGlobalFlags(m).contextMenuMode, 0);
}

TEST(OptionsFileTest, SelectingAnOptionClearsTheOthersOfItsGroupOnly) {
    OptionsModel m = OptionsModel::Defaults();
    m.SetOption("optAccelKeys", 2, true);
    EXPECT_EQ(m.SelectedOption("optAccelKeys"), 2);
    EXPECT_FALSE(m.Find("optAccelKeys", 0)->selected);
    EXPECT_EQ(m.SelectedOption("optCtxMnuAction"), 0);
    EXPECT_EQ(m.SelectedOption("optDownloadFileName"), 0);

    // Deselecting a button that is not the selected one leaves the selection as it was.
    m.SetOption("optAccelKeys", 1, false);  // not the selected one: nothing changes
    EXPECT_EQ(m.SelectedOption("optAccelKeys"), 2);
    m.SetOption("optAccelKeys", 2, false);
    EXPECT_EQ(m.SelectedOption("optAccelKeys"), -1);
    EXPECT_EQ(m.SelectedOption("noSuchGroup"), -1);

    // Through the file: the last selected button of a group wins.
    ReadOptionsText(m, "Option|optCtxMnuAction|True|1|True\r\nOption|optCtxMnuAction|-1|2|True");
    EXPECT_EQ(m.SelectedOption("optCtxMnuAction"), 2);
    EXPECT_FALSE(m.Find("optCtxMnuAction", 1)->selected);
    // False on the selected button leaves the group with none selected, giving -1.
    ReadOptionsText(m, "Option|optCtxMnuAction|False|2|True\r\n");
    EXPECT_EQ(m.SelectedOption("optCtxMnuAction"), -1);
}

TEST(OptionsFileTest, ListLinesAddOneEntryOrReplaceWithSeveral) {
    const struct {
        const char* items;
        std::vector<std::string> expected;
    } cases[] = {
        // One entry is added to what the list holds.
        {".exe", {".old", ".exe"}},
        // Entries joined by ":" replace the list.
        {".exe:.zip", {".exe", ".zip"}},
        // A ":" that is the first character does not join anything.
        {":exe", {".old", ":exe"}},
        {":", {".old", ":"}},
        // A ":" after the first character anywhere splits, empty pieces included.
        {":a:b", {"", "a", "b"}},
        {".exe:", {".exe", ""}},
        // Nothing to add: the list stays.
        {"", {".old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        OptionsModel m = OptionsModel::Defaults();
        Items(m, "lisFileTypess") = {".old"};
        // Each line also carries the enabled field False, which applies whatever the items hold.
        ReadOptionsText(m, std::string("List|lisFileTypess|-1|") + c.items + "|False\r\n");
        EXPECT_EQ(Items(m, "lisFileTypess"), c.expected);
        EXPECT_FALSE(m.Find("lisFileTypess", -1)->enabled);
    }

    // The picker follows the same rule: one extension is added to its 31 entries.
    OptionsModel m = OptionsModel::Defaults();
    // A last line with no CR LF is still read; an extension new to the picker takes it from 31
    // entries to 32.
    ReadOptionsText(m, "Combo|comboGlobalExtList|-1|.new|True");
    EXPECT_EQ(Items(m, "comboGlobalExtList").size(), 32u);
    EXPECT_EQ(Items(m, "comboGlobalExtList").back(), ".new");
}

// Each bad line sits between empty lines before one good line. The good line must still set
// chkUICtl(5) to 0, and the bad line must change nothing.
TEST(OptionsFileTest, BadLinesAndFieldsArePassedOverAndTheRestApplies) {
    const struct {
        const char* line;
        const char* why;
    } skipped[] = {
        {"Check|chkNoSuchBox|0|0|False", "unknown name"},
        {"Check|chkUICtl|0|8|False", "index beyond the array"},
        {"Check|chkUICtl|0|x|False", "index not a number"},
        {"Check|chkUICtl|0|-1|False", "array without an index"},
        {"Check|chkAllowFileDownload|1|0|False", "index on a single control"},
        {"Check|chkUICtl|0", "too few fields"},
        {"check|chkUICtl|0|4|False", "kind in the wrong case"},
        {"Frame|chkUICtl|0|4|False", "unknown kind"},
        {"chkUICtl 0 4", "no separator"},
        {"List|lisFileTypess|x|.bad|False", "list index not a number"},
    };
    for (const auto& s : skipped) {
        SCOPED_TRACE(s.why);
        OptionsModel m = OptionsModel::Defaults();
        // The leading and doubled CR LF pairs show that empty lines are passed over.
        ReadOptionsText(m, std::string("\r\n") + s.line + "\r\n\r\nCheck|chkUICtl|0|5|True\r\n");
        ExpectSameControls(m, [] {
            OptionsModel e = OptionsModel::Defaults();
            e.Find("chkUICtl", 5)->value = 0;
            return e;
        }());
    }
}

// "abc" keeps chkUICtl(1) at 1, yet False still disables it. Value 3 is beyond the three states,
// so chkUICtl(2) stays 1. "maybe" as a value keeps optAccelKeys at button 0, and as the enabled
// field it keeps chkDLCtl(4) enabled. A kind that does not match the control, Text on a check box
// or Check on the text field, leaves the value alone.
TEST(OptionsFileTest, ABadValueKeepsTheOldOneButTheEnabledFieldStillApplies) {
    OptionsModel m = OptionsModel::Defaults();
    ReadOptionsText(m,
                    "Check|chkUICtl|abc|1|False\r\n"
                    "Check|chkUICtl|3|2|False\r\n"
                    "Check|chkUICtl|2|3|True\r\n"
                    "Option|optAccelKeys|maybe|2|False\r\n"
                    "Check|chkDLCtl|1|4|maybe\r\n"
                    "Text|chkDLCtl|1|5|True\r\n"
                    "Check|txtDownloadDir|1|-1|False\r\n");
    EXPECT_EQ(m.CheckValue("chkUICtl", 1), 1);
    EXPECT_FALSE(m.Find("chkUICtl", 1)->enabled);
    EXPECT_EQ(m.CheckValue("chkUICtl", 2), 1);  // a check box has only three states
    EXPECT_FALSE(m.Find("chkUICtl", 2)->enabled);
    EXPECT_EQ(m.CheckValue("chkUICtl", 3), 2);
    EXPECT_EQ(m.SelectedOption("optAccelKeys"), 0);
    EXPECT_FALSE(m.Find("optAccelKeys", 2)->enabled);
    EXPECT_EQ(m.CheckValue("chkDLCtl", 4), 1);
    EXPECT_TRUE(m.Find("chkDLCtl", 4)->enabled);
    EXPECT_EQ(m.CheckValue("chkDLCtl", 5), 0);  // a check box has no text
    EXPECT_EQ(m.Text("txtDownloadDir"), "");
    EXPECT_FALSE(m.Find("txtDownloadDir", -1)->enabled);
}

// Empty text, bare line ends or a line without '|' leave every control as it was.
TEST(OptionsFileTest, NothingToReadChangesNothing) {
    for (const char* text : {"", "\r\n", "\r\n\r\n", "no separators here"}) {
        OptionsModel m = OptionsModel::Defaults();
        ReadOptionsText(m, text);
        ExpectSameControls(m, OptionsModel::Defaults());
    }
}

// The desktop wins when it is set and not empty, and a trailing '/' on it is not doubled.
// Otherwise the application folder is used, so "/" gives a path directly under the root.
TEST(OptionsFileTest, DefaultDownloadFolderPrefersTheDesktop) {
    const struct {
        const char* desktop;
        const char* app;
        const char* expected;
    } cases[] = {
        {"/home/kiosk/Desktop", "/opt/vz", "/home/kiosk/Desktop/DeraDavidar-FileDl"},
        {"/home/kiosk/Desktop/", "/opt/vz", "/home/kiosk/Desktop/DeraDavidar-FileDl"},
        {nullptr, "/opt/vz", "/opt/vz/DeraDavidar-FileDl"},
        {"", "/opt/vz", "/opt/vz/DeraDavidar-FileDl"},
        {nullptr, "/", "/DeraDavidar-FileDl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultDownloadFolderFor(c.desktop, c.app), c.expected)
            << (c.desktop ? c.desktop : "(none)");
    }
    // Only the fixed suffix is checked for the one-argument form.
    EXPECT_THAT(DefaultDownloadFolder("/opt/vz"), ::testing::EndsWith("/DeraDavidar-FileDl"));
}

// Empty text is refused. Anything else is lower-cased, É included, and added to the list only
// once; a repeat such as ".bin" still returns true. Only extensions the picker lacks are appended
// to it: ".pdf" adds nothing, while ".bin" and ".éxe" take it from 31 to 33 entries.
TEST(OptionsFileTest, AddedExtensionsAreLowerCasedAndNotRepeated) {
    OptionsModel m = OptionsModel::Defaults();
    EXPECT_FALSE(AddFileTypeExtension(m, ""));
    EXPECT_TRUE(AddFileTypeExtension(m, ".PDF"));  // already offered by the picker
    EXPECT_TRUE(AddFileTypeExtension(m, ".Bin"));
    EXPECT_TRUE(AddFileTypeExtension(m, ".bin"));
    EXPECT_TRUE(AddFileTypeExtension(m, ".ÉXE"));
    EXPECT_THAT(Items(m, "lisFileTypess"), ElementsAre(".pdf", ".bin", ".éxe"));
    const std::vector<std::string>& picker = Items(m, "comboGlobalExtList");
    ASSERT_EQ(picker.size(), 33u);
    EXPECT_EQ(picker[31], ".bin");
    EXPECT_EQ(picker[32], ".éxe");

    // A picked entry goes to the list as it stands, once.
    AddPickedFileType(m, ".zip");
    AddPickedFileType(m, ".zip");
    EXPECT_THAT(Items(m, "lisFileTypess"), ElementsAre(".pdf", ".bin", ".éxe", ".zip"));
}

}  // namespace
}  // namespace vz
