/*
 * Tests the two site-list editor windows, the popup lists and the URL block keywords, against a
 * temporary data folder and settings hive. EditorFixture points the data paths and settings file
 * at a temp directory, resets the program-wide popup and block copies, and records message-box
 * text in logged_ instead of showing a dialog. Load writes allowed.txt and disallowed.txt, builds
 * the chosen window, runs Form_Load and pumps the main loop. The parameterized suite checks
 * behaviour both windows share, and two plain fixtures check their texts, modes and how the block
 * copy takes over the popup copy's reading.
 */
#include "popups/frmPopupOptions.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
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
#include "core/CRegSettings.h"
#include "core/DataPaths.h"
#include "core/modMain.h"
#include "kiosk/Timers.h"
#include "popups/BlockCopy.h"
#include "popups/PopupCopy.h"
#include "winctl/MessageBox.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;
using Kind = SiteListEditorKind;

// Runs queued main-loop work without blocking until none is left, so callbacks queued by show,
// hide, load or destruction run before the next assertion.
void Pump() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

// Lets unique_ptr free the event with gdk_event_free, which also drops the window reference the
// event holds.
struct GdkEventDeleter {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};

// Sends a key press straight to the window, as the window system would deliver it.
bool SendKey(Gtk::Window& window, guint keyval) {
    // Builds a synthetic key press and hands it to the widget's event path; the return value is
    // GTK's "handled" result, so true means some handler consumed the key.
    std::unique_ptr<GdkEvent, GdkEventDeleter> event(gdk_event_new(GDK_KEY_PRESS));
    // The event owns a window reference that gdk_event_free releases, so one is taken here to keep
    // the window's own count balanced.
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // Attaches the default seat's keyboard so the event carries a source device as a real key
    // press would.
    gdk_event_set_device(event.get(), gdk_seat_get_keyboard(seat));
    return gtk_widget_event(GTK_WIDGET(window.gobj()), event.get());
}

// Shared state for both fixture styles: the temp directory, the paths to restore, the editor under
// test and every message-box text shown during a test.
class EditorFixture {
  protected:
    // The current paths are saved before they are replaced, and the data folder is created before
    // Put writes into dir_/data. The handler answers OK and keeps the text, so error reports can
    // be asserted without a modal dialog.
    void SetUpEditor() {
        savedPaths_ = Paths();
        SetPaths(MakeDataPaths(dir_.Path()));
        EnsureDataFolder(dir_.Path());
        SetSettingsHiveFile(dir_ / "hklm.sqlite");
        PopupCopy() = PopupCopyState{};
        BlockCopy() = BlockCopyState{};
        winctl::ResetDialogSeams();
        SetMessageBoxHandler([this](const std::string& text, int, const std::string&) {
            logged_.push_back(text);
            return mb::kIdOk;
        });
    }
    // The editor is destroyed and the loop pumped first, so its pending callbacks run while the
    // recording handler and temp paths are still in place. Only then are the globals restored.
    void TearDownEditor() {
        editor_.reset();
        Pump();
        SetMessageBoxHandler(nullptr);
        winctl::ResetDialogSeams();
        PopupCopy() = PopupCopyState{};
        BlockCopy() = BlockCopyState{};
        SetSettingsHiveFile("hklm.sqlite");
        SetPaths(savedPaths_);
    }

    // Writes a file of the data folder, or removes it for nullopt.
    void Put(const std::string& name, const std::optional<std::string>& bytes) {
        // A missing file is not an error for fs::remove, so removing an absent list is a no-op.
        const fs::path path = dir_ / "data" / name;
        if (!bytes) {
            fs::remove(path);
            return;
        }
        // Binary mode writes CRLF endings byte for byte, as the list files are stored.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << *bytes;
    }
    // The file's bytes, or nullopt when it does not exist.
    std::optional<std::string> Get(const std::string& name) {
        const fs::path path = dir_ / "data" / name;
        if (!fs::exists(path)) {
            return std::nullopt;
        }
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file in binary so "\r\n" survives the comparison.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Each call replaces any earlier editor. frmBlockOptions is held through the frmPopupOptions
    // pointer, so both kinds share the test API. The returned reference is valid only until the
    // next Load or teardown.
    frmPopupOptions& Load(Kind kind, const std::optional<std::string>& allowed,
                          const std::optional<std::string>& disallowed) {
        Put("allowed.txt", allowed);
        Put("disallowed.txt", disallowed);
        if (kind == Kind::Block) {
            editor_ = std::make_unique<frmBlockOptions>();
        } else {
            editor_ = std::make_unique<frmPopupOptions>();
        }
        editor_->Form_Load();
        Pump();
        return *editor_;
    }

    // Any kind other than Popup maps to the block copy.
    static SiteLists& CopyOf(Kind kind) {
        return kind == Kind::Popup ? PopupCopy().lists : BlockCopy().lists;
    }

    // The rows of both lists, and that they show the program-wide copy.
    void ExpectLists(Kind kind, const List& left, const List& right) {
        EXPECT_EQ(editor_->Entries(false), left);
        EXPECT_EQ(editor_->Entries(true), right);
        EXPECT_EQ(CopyOf(kind).allowed, left);
        EXPECT_EQ(CopyOf(kind).disallowed, right);
    }

    test::TempDir dir_;
    DataPaths savedPaths_;
    std::unique_ptr<frmPopupOptions> editor_;
    std::vector<std::string> logged_;
};

// ---- Behaviour shared by both windows ----------------------------------------------------

class SiteListEditorTest : public EditorFixture, public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override { SetUpEditor(); }
    void TearDown() override { TearDownEditor(); }
    Kind kind() const { return GetParam(); }
};

// The stale copy must be replaced, not merged. "a.com\r\n\r\nB.com\r\n" gives two entries: the
// blank line is dropped and case is kept. A missing disallowed file gives an empty list without
// any report, and loading leaves the window hidden.
TEST_P(SiteListEditorTest, LoadFillsTheCopyAndTheListsFromTheFiles) {
    CopyOf(kind()) = {{"stale"}, {"stale"}};
    frmPopupOptions& editor = Load(kind(), "a.com\r\n\r\nB.com\r\n", std::nullopt);
    ExpectLists(kind(), {"a.com", "B.com"}, {});
    EXPECT_TRUE(logged_.empty());
    EXPECT_FALSE(editor.get_visible());
}

// Focus needs a realized window, hence show and pump. Focus is moved to Close before each click so
// the check shows Add pulling focus back to the empty box. Index 0 of each action array is Add.
TEST_P(SiteListEditorTest, AddWithAnEmptyBoxFocusesTheBoxAndChangesNothing) {
    frmPopupOptions& editor = Load(kind(), "a.com\r\n", "b.com\r\n");
    editor.show();
    Pump();
    editor.txtUrlAddress.set_text("");
    for (bool right : {false, true}) {
        editor.cmdClose.grab_focus();
        ASSERT_FALSE(editor.txtUrlAddress.is_focus());
        if (right) {
            editor.cmdDisallowedPopupAction[0].clicked();
        } else {
            editor.cmdAllowedPopupListAction[0].clicked();
        }
        EXPECT_TRUE(editor.txtUrlAddress.is_focus()) << right;
        ExpectLists(kind(), {"a.com"}, {"b.com"});
    }
    editor.hide();
}

// The duplicate check is case-insensitive and per list, and text is not trimmed. "EXAMPLE.COM"
// matches "Example.com" and is dropped. "example.com" on the right is new there, then
// "Example.Com" matches it. " example.org" has a leading space, so it is a new entry.
TEST_P(SiteListEditorTest, AddAppendsTheTextUnlessTheListHoldsItInAnyCase) {
    frmPopupOptions& editor = Load(kind(), "Example.com\r\n", std::nullopt);
    editor.SelectEntries(false, {0});
    const struct {
        bool right;
        std::string text;
        List left;
        List rightList;
    } steps[] = {
        {false, "EXAMPLE.COM", {"Example.com"}, {}},
        {false, "example.org", {"Example.com", "example.org"}, {}},
        {true, "example.com", {"Example.com", "example.org"}, {"example.com"}},
        {true, "Example.Com", {"Example.com", "example.org"}, {"example.com"}},
        {false, " example.org", {"Example.com", "example.org", " example.org"}, {"example.com"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        editor.txtUrlAddress.set_text(step.text);
        if (step.right) {
            editor.cmdDisallowedPopupAction_Click(0);
        } else {
            editor.cmdAllowedPopupListAction_Click(0);
        }
        ExpectLists(kind(), step.left, step.rightList);
        // The box keeps its text, and the entries already there keep their selection.
        EXPECT_EQ(editor.txtUrlAddress.get_text(), step.text);
        EXPECT_EQ(editor.SelectedEntries(false), std::vector<int>{0});
    }
}

// cmdCopy indices are Copy >, Move >, < Copy and < Move. In case 0, a, c and e are copied right; c
// matches "C" case-insensitively, so only a and e are appended. Copies keep both selections. In
// case 1, Move > also removes a, c and e from the left, leaving b and d with nothing selected.
// Cases 2 and 3 do the same leftward with x and y.
TEST_P(SiteListEditorTest, CopyAndMoveTakeTheSelectedEntriesAcross) {
    const struct {
        int index;
        List left;
        List right;
        std::vector<int> leftSelected;
        std::vector<int> rightSelected;
    } cases[] = {
        {0, {"a", "b", "c", "d", "e"}, {"C", "x", "y", "a", "e"}, {0, 2, 4}, {1, 2}},
        // "Move >" with three selected: c is already on the right (as C) and stays once.
        {1, {"b", "d"}, {"C", "x", "y", "a", "e"}, {}, {1, 2}},
        {2, {"a", "b", "c", "d", "e", "x", "y"}, {"C", "x", "y"}, {0, 2, 4}, {1, 2}},
        {3, {"a", "b", "c", "d", "e", "x", "y"}, {"C"}, {0, 2, 4}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Every case reloads from the unchanged files, so each starts from the same two lists.
        frmPopupOptions& editor = Load(kind(), "a\r\nb\r\nc\r\nd\r\ne\r\n", "C\r\nx\r\ny\r\n");
        editor.SelectEntries(false, {0, 2, 4});
        editor.SelectEntries(true, {1, 2});
        editor.cmdCopy[static_cast<std::size_t>(c.index)].clicked();
        ExpectLists(kind(), c.left, c.right);
        EXPECT_EQ(editor.SelectedEntries(false), c.leftSelected);
        EXPECT_EQ(editor.SelectedEntries(true), c.rightSelected);
    }
    // Editing changes the copy only; the files wait for Close.
    EXPECT_EQ(Get("allowed.txt"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
    EXPECT_EQ(Get("disallowed.txt"), "C\r\nx\r\ny\r\n");
}

// Index 1 is Remove and index 2 is Clear. Removing rows {0,1,3} leaves "c" and clears the left
// selection, while the right selection is untouched. Remove on an already cleared list must not
// raise an error.
TEST_P(SiteListEditorTest, RemoveTakesTheSelectedEntriesAndClearTakesAll) {
    frmPopupOptions& editor = Load(kind(), "a\r\nb\r\nc\r\nd\r\n", "x\r\ny\r\n");
    editor.cmdAllowedPopupListAction_Click(1);  // nothing selected
    ExpectLists(kind(), {"a", "b", "c", "d"}, {"x", "y"});
    editor.SelectEntries(false, {0, 1, 3});
    editor.SelectEntries(true, {1});
    editor.cmdAllowedPopupListAction_Click(1);
    ExpectLists(kind(), {"c"}, {"x", "y"});
    EXPECT_TRUE(editor.SelectedEntries(false).empty());
    editor.cmdDisallowedPopupAction_Click(1);
    ExpectLists(kind(), {"c"}, {"x"});
    editor.cmdDisallowedPopupAction_Click(2);
    editor.cmdDisallowedPopupAction_Click(1);  // an empty list
    ExpectLists(kind(), {"c"}, {});
    editor.cmdAllowedPopupListAction_Click(2);
    ExpectLists(kind(), {}, {});
    EXPECT_TRUE(logged_.empty());
}

// Close writes each list as CRLF-terminated lines and deletes the file of a list left empty.
// Reloading from those files must give back the same lists.
TEST_P(SiteListEditorTest, CloseWritesBothFilesAndClearedListsRemoveTheirFiles) {
    frmPopupOptions& editor = Load(kind(), "a.com\r\n", "b.com\r\nc.com\r\n");
    editor.show();
    editor.txtUrlAddress.set_text("new.org");
    editor.cmdAllowedPopupListAction_Click(0);
    editor.SelectEntries(true, {0});
    editor.cmdDisallowedPopupAction_Click(1);
    // The button's clicked signal and the direct cmdClose_Click call are both expected to save and
    // hide.
    editor.cmdClose.clicked();
    EXPECT_FALSE(editor.get_visible());
    EXPECT_EQ(Get("allowed.txt"), "a.com\r\nnew.org\r\n");
    EXPECT_EQ(Get("disallowed.txt"), "c.com\r\n");

    editor.show();
    editor.cmdDisallowedPopupAction_Click(2);
    editor.cmdClose_Click();
    EXPECT_EQ(Get("allowed.txt"), "a.com\r\nnew.org\r\n");
    EXPECT_EQ(Get("disallowed.txt"), std::nullopt);

    // The next start shows what was saved.
    Load(kind(), Get("allowed.txt"), Get("disallowed.txt"));
    ExpectLists(kind(), {"a.com", "new.org"}, {});
    EXPECT_TRUE(logged_.empty());
}

// Form_Unload empties both copies but writes neither list file nor the URL_BLOCK setting; the
// "absent" default proves the key was never written.
TEST_P(SiteListEditorTest, UnloadEmptiesTheListsAndSavesNothing) {
    frmPopupOptions& editor = Load(kind(), "a.com\r\n", "b.com\r\n");
    editor.SetMode(0);
    editor.cmdAllowedPopupListAction_Click(2);
    editor.txtUrlAddress.set_text("c.com");
    editor.cmdDisallowedPopupAction_Click(0);
    editor.Form_Unload();
    ExpectLists(kind(), {}, {});
    EXPECT_EQ(Get("allowed.txt"), "a.com\r\n");
    EXPECT_EQ(Get("disallowed.txt"), "b.com\r\n");
    EXPECT_EQ(Settings().GetRunSetting(kSettingsKey, "URL_BLOCK", "absent"), "absent");
}

// Drop text is '|'-separated row indices into the other list. Onto the right, "1" names b, which
// matches "B", so nothing is added. "2|x|3" adds c, stops at "x" with a type-mismatch report and
// never reaches 3. Onto the left, "0|1" skips B as a duplicate of b, and index 1 is past the
// one-row right list. Both window kinds report under frmPopupOptions.
TEST_P(SiteListEditorTest, DropsTakeEntriesOfTheOtherListAndReportABadPart) {
    const struct {
        bool right;
        std::string text;
        List left;
        List rightList;
        std::string error;
    } cases[] = {
        {true, "0|3", {"a", "b", "c", "d"}, {"B", "a", "d"}, ""},
        {true, "1", {"a", "b", "c", "d"}, {"B"}, ""},
        {false, "0", {"a", "b", "c", "d"}, {"B"}, ""},
        {true, "", {"a", "b", "c", "d"}, {"B"}, ""},
        {true,
         "2|x|3",
         {"a", "b", "c", "d"},
         {"B", "c"},
         "Error 13 (Type mismatch) in procedure lisDisallowedPopups_OLEDragDrop of Form "
         "frmPopupOptions"},
        {false,
         "0|1",
         {"a", "b", "c", "d"},
         {"B"},
         "Error 9 (Subscript out of range) in procedure lisAllowedPopups_OLEDragDrop of Form "
         "frmPopupOptions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        logged_.clear();
        frmPopupOptions& editor = Load(kind(), "a\r\nb\r\nc\r\nd\r\n", "B\r\n");
        // true drops onto the right, disallowed list, taking rows of the left one.
        editor.DropOn(c.right, c.text);
        ExpectLists(kind(), c.left, c.rightList);
        if (c.error.empty()) {
            EXPECT_TRUE(logged_.empty());
        } else {
            ASSERT_EQ(logged_.size(), 1u);
            EXPECT_EQ(logged_[0], c.error);
        }
    }
}

// DragTextOf joins the selected row indices in ascending order with '|', and gives "" when nothing
// is selected. Selecting {3,0} gives "0|3", moving a and d across. Back the other way, rows {0,2}
// are x and d; only x is new on the left.
TEST_P(SiteListEditorTest, DragCarriesTheSelectedPositionsToTheOtherList) {
    frmPopupOptions& editor = Load(kind(), "a\r\nb\r\nc\r\nd\r\n", "x\r\n");
    EXPECT_EQ(editor.DragTextOf(false), "");
    editor.SelectEntries(false, {3, 0});
    EXPECT_EQ(editor.DragTextOf(false), "0|3");
    editor.DropOn(true, editor.DragTextOf(false));
    ExpectLists(kind(), {"a", "b", "c", "d"}, {"x", "a", "d"});
    editor.SelectEntries(true, {0, 2});
    editor.DropOn(false, editor.DragTextOf(true));
    ExpectLists(kind(), {"a", "b", "c", "d", "x"}, {"x", "a", "d"});
}

// The window is modal, fixed in size and has no close box. A window-manager close request leaves
// it shown. Escape acts like Close: SendKey reports the key as handled, the window hides and the
// added entry is saved.
TEST_P(SiteListEditorTest, HasNoCloseBoxAndEscPressesClose) {
    frmPopupOptions& editor = Load(kind(), "a.com\r\n", std::nullopt);
    EXPECT_FALSE(editor.get_deletable());
    EXPECT_FALSE(editor.get_resizable());
    EXPECT_TRUE(editor.get_modal());
    editor.show();
    Pump();
    editor.close();  // what the window manager's close request does
    Pump();
    EXPECT_TRUE(editor.get_visible());

    editor.txtUrlAddress.set_text("b.com");
    editor.cmdAllowedPopupListAction_Click(0);
    EXPECT_TRUE(SendKey(editor, GDK_KEY_Escape));
    EXPECT_FALSE(editor.get_visible());
    EXPECT_EQ(Get("allowed.txt"), "a.com\r\nb.com\r\n");
}

// ShowModal blocks in its own loop, so the timeout fires inside it. There it checks that the
// window shows the entry added to the copy while hidden, then presses Close, which returns 0 and
// saves that entry.
TEST_P(SiteListEditorTest, ShowModalShowsChangesMadeWhileHiddenAndReturnsOnClose) {
    frmPopupOptions& editor = Load(kind(), "a.com\r\n", std::nullopt);
    // The popup prompt adds to the popup copy directly while the window is hidden.
    CopyOf(kind()).disallowed.push_back("late.com");
    bool sawLate = false;
    // 50 ms gives ShowModal time to show the window before the check runs.
    Glib::signal_timeout().connect_once(
        [&] {
            sawLate = editor.get_visible() && editor.Entries(true) == List{"late.com"};
            editor.cmdClose_Click();
        },
        50);
    Gtk::Window owner;
    EXPECT_EQ(editor.ShowModal(&owner), 0);
    EXPECT_TRUE(sawLate);
    EXPECT_EQ(editor.get_transient_for(), &owner);
    EXPECT_FALSE(editor.get_visible());
    EXPECT_EQ(Get("disallowed.txt"), "late.com\r\n");
}

// RowsHeld counts rows in both views together: 2 allowed plus 1 disallowed gives 3. Hiding empties
// the views; showing refills them from the copy as it is now, so 3 allowed plus 0 disallowed again
// gives 3.
TEST_P(SiteListEditorTest, ViewsHoldTheEntriesOnlyWhileShown) {
    frmPopupOptions& editor = Load(kind(), "a.com\r\nb.com\r\n", "c.com\r\n");
    // Loaded hidden at start-up: the copy is there, the views are empty.
    EXPECT_EQ(editor.RowsHeld(), 0u);
    EXPECT_EQ(CopyOf(kind()).allowed.size(), 2u);
    editor.show();
    Pump();
    EXPECT_EQ(editor.RowsHeld(), 3u);
    editor.cmdClose_Click();
    EXPECT_FALSE(editor.get_visible());
    EXPECT_EQ(editor.RowsHeld(), 0u);

    // Shown again after a change made while hidden: the views show the copy as it is now.
    CopyOf(kind()).allowed.push_back("late.com");
    CopyOf(kind()).disallowed.clear();
    editor.show();
    Pump();
    EXPECT_EQ(editor.RowsHeld(), 3u);
    ExpectLists(kind(), {"a.com", "b.com", "late.com"}, {});
    editor.hide();
    EXPECT_EQ(editor.RowsHeld(), 0u);
    EXPECT_TRUE(logged_.empty());
}

// Names each instance Popup or Block in test output.
INSTANTIATE_TEST_SUITE_P(frmPopupOptions, SiteListEditorTest,
                         ::testing::Values(Kind::Popup, Kind::Block),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Popup ? "Popup" : "Block";
                         });

// ---- What differs between the two windows -----------------------------------------------

class frmPopupOptionsTest : public EditorFixture, public ::testing::Test {
  protected:
    void SetUp() override { SetUpEditor(); }
    void TearDown() override { TearDownEditor(); }
};

// Reuses the same fixture under a separate suite name for block-only tests.
class frmBlockOptionsTest : public frmPopupOptionsTest {};

struct ExpectedTexts {
    std::string caption;
    std::string address;
    List labels;
    List modes;
};

// The same checker serves both windows. Its button labels and tooltips name the popup lists for
// the block window too, and both lists must allow multiple selection.
void ExpectTexts(frmPopupOptions& editor, const ExpectedTexts& texts) {
    EXPECT_EQ(editor.get_title(), texts.caption);
    EXPECT_EQ(editor.txtUrlAddress.get_text(), texts.address);
    EXPECT_EQ(editor.LabelTexts(), texts.labels);
    List modes;
    // Only as many option buttons as texts.modes lists are checked: three for the popup window and
    // two for the block window.
    for (std::size_t i = 0; i < texts.modes.size(); ++i) {
        modes.push_back(editor.optPopupAction[i].get_label());
    }
    EXPECT_EQ(modes, texts.modes);
    const char* const actions[] = {"Add", "Remove", "Clear"};
    const char* const allowedTips[] = {"Add URL address to Allowed popup list",
                                       "Remove selected URL from Allowed popup list",
                                       "Remove all URLs from Allowed popup list"};
    const char* const disallowedTips[] = {"Add URL address to Disallowed popup list",
                                          "Remove selected URL from Disallowed popup list",
                                          "Remove all URLs from Disallowed popup list"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(editor.cmdAllowedPopupListAction[i].get_label(), actions[i]);
        EXPECT_EQ(editor.cmdAllowedPopupListAction[i].get_tooltip_text(), allowedTips[i]);
        EXPECT_EQ(editor.cmdDisallowedPopupAction[i].get_label(), actions[i]);
        EXPECT_EQ(editor.cmdDisallowedPopupAction[i].get_tooltip_text(), disallowedTips[i]);
    }
    const char* const copies[] = {"Copy >", "Move >", "< Copy", "< Move"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(editor.cmdCopy[i].get_label(), copies[i]);
    }
    EXPECT_EQ(editor.cmdClose.get_label(), "Close");
    EXPECT_EQ(editor.lisAllowedPopups.get_selection()->get_mode(), Gtk::SELECTION_MULTIPLE);
    EXPECT_EQ(editor.lisDisallowedPopups.get_selection()->get_mode(), Gtk::SELECTION_MULTIPLE);
}

TEST_F(frmPopupOptionsTest, ShowsThePopupTexts) {
    ExpectTexts(
        Load(Kind::Popup, std::nullopt, std::nullopt),
        {"Popup Options",
         "http://",
         {"Popup Action:", "Allowed popup list:", "Disallowed popup list:",
          "Popups from listed URLs will be shown", "Popups from listed URLs will be blocked",
          "Enter URL address:"},
         {"Do not allow any popups",
          "Show only those in the Allowed popup list (will be asked for new popups)", "Show all"}});
}

// A stored popupAction of 2 is overridden to 1 on every load. Each option click writes its index
// straight into the copy, and Close stores the choice neither in the URL_BLOCK setting nor in a
// list file.
TEST_F(frmPopupOptionsTest, OptionButtonsAreThePopupAction) {
    PopupCopy().popupAction = 2;
    frmPopupOptions& editor = Load(Kind::Popup, std::nullopt, std::nullopt);
    // Every start begins with the second option.
    EXPECT_EQ(editor.Mode(), 1);
    EXPECT_EQ(PopupCopy().popupAction, 1);
    for (int index : {0, 2, 1, 2}) {
        editor.optPopupAction[static_cast<std::size_t>(index)].clicked();
        EXPECT_EQ(PopupCopy().popupAction, index);
        EXPECT_EQ(editor.Mode(), index);
    }
    editor.cmdClose_Click();
    // The choice is stored nowhere.
    EXPECT_EQ(Settings().GetRunSetting(kSettingsKey, "URL_BLOCK", "absent"), "absent");
    EXPECT_EQ(Get("allowed.txt"), std::nullopt);
}

TEST_F(frmBlockOptionsTest, ShowsTheBlockTexts) {
    ExpectTexts(
        Load(Kind::Block, std::nullopt, std::nullopt),
        {"URL Block keywords Options",
         "",
         {" Only URL in these listed keywords will be allowed. It will block all URLs if it is "
          "empty",
          "Only URLs in these listed keywords will be blocked. It will allow all URLs if it is "
          "empty",
          "Enter URL address:"},
         {"Allow these URLs", "Do not allow these URLs"}});
}

// Only a stored "0" selects mode 0. A missing key, an empty value, "1" and an unknown "2" all give
// mode 1.
TEST_F(frmBlockOptionsTest, ModeComesFromTheSetting) {
    const struct {
        std::optional<std::string> stored;
        int mode;
    } cases[] = {{std::nullopt, 1}, {"0", 0}, {"1", 1}, {"2", 1}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        if (c.stored) {
            Settings().SaveRunSetting(kSettingsKey, "URL_BLOCK", *c.stored);
        } else {
            Settings().DeleteRunSetting(kSettingsKey, "URL_BLOCK");
        }
        frmPopupOptions& editor = Load(Kind::Block, std::nullopt, std::nullopt);
        EXPECT_EQ(editor.Mode(), c.mode);
        EXPECT_EQ(static_cast<int>(BlockCopy().mode), c.mode);
    }
}

// The popup copy reads good.org and casino. allowed.txt is then rewritten, yet the first block
// load takes the popup reading. With URL_BLOCK unset the mode is 1, so the casino URL is blocked.
// Edits to either copy afterwards must not show in the other.
TEST_F(frmBlockOptionsTest, LoadedAfterThePopupCopyItTakesThatReadingAndStaysIndependent) {
    Load(Kind::Popup, "good.org\r\n", "casino\r\n");
    // Changed on disk after the popup copy read them: the block copy, loaded next at
    // start-up, takes the popup copy's reading rather than the files a second time.
    Put("allowed.txt", "other.org\r\n");
    auto blocks = std::make_unique<frmBlockOptions>();
    blocks->Form_Load();
    EXPECT_EQ(BlockCopy().lists.allowed, List{"good.org"});
    EXPECT_EQ(BlockCopy().lists.disallowed, List{"casino"});
    EXPECT_TRUE(IsUrlBlocked("http://casino.example/", BlockCopy().lists, BlockCopy().mode));

    // The two copies share nothing a change could reach.
    PopupCopy().lists.disallowed.push_back("poker");
    BlockCopy().lists.allowed.clear();
    EXPECT_EQ(PopupCopy().lists.disallowed, (List{"casino", "poker"}));
    EXPECT_EQ(PopupCopy().lists.allowed, List{"good.org"});
    EXPECT_EQ(BlockCopy().lists.disallowed, List{"casino"});
    EXPECT_FALSE(IsUrlBlocked("http://poker.example/", BlockCopy().lists, BlockCopy().mode));

    // The reading is handed over once: a later load reads the files.
    blocks->Form_Load();
    EXPECT_EQ(BlockCopy().lists.allowed, List{"other.org"});
    EXPECT_EQ(PopupCopy().lists.disallowed, (List{"casino", "poker"}));
}

// In mode 1 only URLs matching disallowed keywords are blocked, so elsewhere.example passes. In
// mode 0 only allowed keywords pass, so the same URL is blocked at once. URL_BLOCK changes only on
// Close, and Close also rewrites the unchanged list files.
TEST_F(frmBlockOptionsTest, ModeChangeReachesTheUrlCheckAtOnceAndCloseStoresIt) {
    Settings().SaveRunSetting(kSettingsKey, "URL_BLOCK", "1");
    frmPopupOptions& editor = Load(Kind::Block, "good.org\r\n", "casino\r\n");
    const std::string url = "http://elsewhere.example/";
    EXPECT_FALSE(IsUrlBlocked(url, BlockCopy().lists, BlockCopy().mode));

    editor.optPopupAction[0].clicked();
    EXPECT_EQ(BlockCopy().mode, UrlBlockMode::AllowListed);
    EXPECT_TRUE(IsUrlBlocked(url, BlockCopy().lists, BlockCopy().mode));
    // The setting waits for Close.
    EXPECT_EQ(Settings().GetRunSetting(kSettingsKey, "URL_BLOCK", ""), "1");
    editor.cmdClose_Click();
    EXPECT_EQ(Settings().GetRunSetting(kSettingsKey, "URL_BLOCK", ""), "0");

    editor.SetMode(1);
    EXPECT_EQ(BlockCopy().mode, UrlBlockMode::BlockListed);
    editor.cmdClose_Click();
    EXPECT_EQ(Settings().GetRunSetting(kSettingsKey, "URL_BLOCK", ""), "1");
    EXPECT_EQ(Get("allowed.txt"), "good.org\r\n");
    EXPECT_EQ(Get("disallowed.txt"), "casino\r\n");

    // An edit of the block copy reaches the check at once too.
    editor.txtUrlAddress.set_text("elsewhere");
    // Adds "elsewhere" as a disallowed keyword in mode 1, so the check blocks the URL straight
    // away.
    editor.cmdDisallowedPopupAction_Click(0);
    EXPECT_TRUE(IsUrlBlocked(url, BlockCopy().lists, BlockCopy().mode));
    // The popup copy is another copy.
    EXPECT_TRUE(PopupCopy().lists.disallowed.empty());
}

}  // namespace
}  // namespace vz
